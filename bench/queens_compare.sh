#!/bin/sh
# Every solution of N-queens (default 12) on I variables, two builds side by side in one run:
# the library's own search (`rtl_queens_bench N N I`) and the compiled program (the module and
# query of zqrun_queens_bench, built with `zqc -x` and run by `zqrun`).  Each figure is the least
# user+system CPU time of RUNS runs (the machine's load changes wall times, much less CPU times);
# the runs of the two builds alternate.  Beside the times: the solutions, choice points and
# backtracks of the library's search, and the solutions and backtracks the compiled program
# reports; they must be the same in every run of both builds, else the script says so and fails.
# Not a test.
#
#   bench/queens_compare.sh BEFORE_BIN AFTER_BIN [runs] [N] [--native]
#
# BEFORE_BIN and AFTER_BIN are two builds' bin folders (build/bin).  Runs under qemu-i386 unless
# --native is given.
set -u
before=$(cd "$1" && pwd) after=$(cd "$2" && pwd) || exit 1
runs=${3:-5}
n=${4:-12}
wrap=qemu-i386
[ "${5:-}" = "--native" ] && wrap=
work=$(mktemp -d /tmp/queens_compare.XXXXXX)
bin() { [ "$1" = before ] && echo "$before" || echo "$after"; }

. "$(dirname "$0")/compare_models.sh"
for side in before after; do
  mkdir -p "$work/$side"
  queens_module "$n" >"$work/$side/queens.zq"
  queens_query "$n" solutions.txt >"$work/$side/all.zqq"
  (cd "$work/$side" && $wrap "$(bin $side)/zqc" -x queens.zq all.zqq >/dev/null 2>&1) ||
    { echo "the program did not build with the $side build"; exit 1; }
done

# One run: its user+system seconds into SIDE.WHAT, its counts into SIDE.WHAT.counts.
run() {
  side=$1 what=$2
  b=$(bin "$side")
  cd "$work/$side" || exit 1
  if [ "$what" = library ]; then
    /usr/bin/time -o time.txt -f '%U %S' $wrap "$b/rtl_queens_bench" "$n" "$n" I >out.txt 2>/dev/null
    awk -v n="$n" '$1 == n && $2 == "I" { print "solutions " $3 " choicepoints " $4 " backtracks " $5 }' out.txt
  else
    rm -f solutions.txt
    /usr/bin/time -o time.txt -f '%U %S' $wrap "$b/zqrun" Release/all.exe >out.txt 2>/dev/null
    echo "solutions $(sed -n 's/.*Number of solutions: *\([0-9]*\).*/\1/p' solutions.txt | tail -1)" \
      "backtracks $(sed -n 's/.*Number of backtracks: *\([0-9]*\).*/\1/p' solutions.txt | tail -1)"
  fi >>"$work/$side.$what.counts"
  awk 'END { printf "%.3f\n", $1 + $2 }' time.txt >>"$work/$side.$what"
  cd "$work" || exit 1
}

i=0
while [ $i -lt "$runs" ]; do
  for what in library compiled; do
    for side in before after; do run $side $what; done
  done
  i=$((i + 1))
done
for what in library compiled; do
  if [ "$(cat "$work"/*."$what".counts | sort -u | wc -l)" != 1 ]; then
    echo "the counts of the $what search differ between runs or builds:"
    sort "$work"/*."$what".counts | uniq -c
    exit 1
  fi
done

least() { sort -n "$1" | head -1; }
echo "N = $n, user+system CPU seconds, least of $runs runs${wrap:+, under $wrap}"
printf '%-40s %8s %8s %7s  %s\n' "" before after ratio counts
for what in library compiled; do
  case $what in
    library) label="rtl_queens_bench $n $n I" ;;
    compiled) label="zqrun (zqc -x, all solutions)" ;;
  esac
  b=$(least "$work/before.$what") a=$(least "$work/after.$what")
  printf '%-40s %8s %8s %7s  %s\n' "$label" "$b" "$a" "$(echo "$b $a" | awk '{ printf "%.2f", $2 > 0 ? $1 / $2 : 0 }')" \
    "$(head -1 "$work/after.$what.counts")"
done
rm -rf "$work"

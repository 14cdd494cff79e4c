#!/bin/sh
# The linear families and the label system, two builds side by side in one run: every solution
# of the order-4 magic square over L32 variables compiled as a standalone program (`zqc -x`) and
# run again by `zqrun`; the library-level searches of `rtl_linear_bench 4 LIMIT` (L32 and L, each
# stopped after LIMIT solutions, 1500 by default); and the label system `rtl_label_bench 600 9 9
# 6`.  The compiled program's figure is the least user+system CPU time of N runs; the benchmarks'
# are the least of the times they print for their searches.  The runs of the two builds
# alternate, so that the machine's load falls on both.  The counts of solutions, choice points
# and backtracks must be the same in every run of both builds, else the script says so and
# fails.  Not a test.
#
#   bench/linear_compare.sh BEFORE_BIN AFTER_BIN [runs [limit]] [--native]
#
# BEFORE_BIN and AFTER_BIN are two builds' bin folders (build/bin).  Runs under qemu-i386 unless
# --native is given.
set -u
before=$(cd "$1" && pwd) after=$(cd "$2" && pwd) || exit 1
runs=${3:-5}
limit=${4:-1500}
wrap=qemu-i386
for a in "$@"; do [ "$a" = --native ] && wrap=; done
case $runs in *[!0-9]*) runs=5 ;; esac
case $limit in *[!0-9]*) limit=1500 ;; esac
work=$(mktemp -d /tmp/linear_compare.XXXXXX)
bin() { [ "$1" = before ] && echo "$before" || echo "$after"; }
. "$(dirname "$0")/compare_models.sh"

for side in before after; do
  mkdir -p "$work/$side"
  magic_module >"$work/$side/magic.zq"
  magic_query magic.txt >"$work/$side/squares.zqq"
  (cd "$work/$side" && $wrap "$(bin $side)/zqc" -x magic.zq squares.zqq >/dev/null 2>&1) ||
    { echo "the magic square did not build with the $side build"; exit 1; }
done

# compiled SIDE: one run's user+system seconds; the counts line into SIDE.counts.
compiled() {
  (cd "$work/$1" && rm -f magic.txt && /usr/bin/time -o time.txt -f '%U %S' $wrap "$(bin $1)/zqrun" Release/squares.exe >/dev/null 2>&1)
  grep '^Number of solutions' "$work/$1/magic.txt" >>"$work/$1.counts"
  awk 'END { printf "%.3f\n", $1 + $2 }' "$work/$1/time.txt"
}
# linear SIDE: the library-level searches; their lines (counts and seconds) into SIDE.linear.
linear() {
  $wrap "$(bin $1)/rtl_linear_bench" 4 "$limit" | grep '^magic 4' >>"$work/$1.linear"
}
# label SIDE: the label system's counts and seconds into SIDE.label.
label() {
  $wrap "$(bin $1)/rtl_label_bench" 600 9 9 6 | grep '^solutions' >>"$work/$1.label"
}

i=0
while [ $i -lt "$runs" ]; do
  for side in before after; do
    compiled $side >>"$work/$side.compiled"
    linear $side
    label $side
  done
  i=$((i + 1))
done

fail=0
for what in counts linear label; do
  for side in before after; do
    case $what in
      counts) awk '{ print }' "$work/$side.counts" ;;
      linear) awk '{ print $3, $4, $5, $6 }' "$work/$side.linear" ;;
      label) awk '{ print $2, $5, $7 }' "$work/$side.label" ;;
    esac | sort | uniq >"$work/$side.$what.distinct"
  done
  n=$(cat "$work/before.$what.distinct" "$work/after.$what.distinct" | sort | uniq | wc -l)
  want=1
  [ $what = linear ] && want=2
  if [ "$n" -ne $want ]; then
    echo "counts differ ($what):"
    cat "$work/before.$what.distinct" "$work/after.$what.distinct"
    fail=1
  fi
done

least() { sort -n | head -1; }
printf '%-44s %10s %10s %8s\n' "least of $runs runs${wrap:+ under $wrap}" before after after/before
row() {
  b=$2 a=$3
  printf '%-44s %10s %10s %8s\n' "$1" "$b" "$a" "$(awk -v b="$b" -v a="$a" 'BEGIN { if (b > 0) printf "%.2f", a / b }')"
}
row "magic 4 compiled, zqrun CPU s" "$(least <"$work/before.compiled")" "$(least <"$work/after.compiled")"
for family in L32 L; do
  row "magic 4 $family, rtl_linear_bench 4 $limit, s" "$(awk -v f=$family '$3 == f { print $7 }' "$work/before.linear" | least)" \
    "$(awk -v f=$family '$3 == f { print $7 }' "$work/after.linear" | least)"
done
row "label system 600 9 9 6, s" "$(awk '{ print $9 }' "$work/before.label" | least)" "$(awk '{ print $9 }' "$work/after.label" | least)"
echo "counts:"
sed 's/^/  compiled: /' "$work/after.counts.distinct"
awk '{ print "  rtl_linear_bench " $1 ": solutions " $2 ", choice points " $3 ", backtracks " $4 }' "$work/after.linear.distinct"
awk '{ print "  rtl_label_bench: solutions " $1 ", choice points " $2 ", backtracks " $3 }' "$work/after.label.distinct"
rm -rf "$work"
exit $fail

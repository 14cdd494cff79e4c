#!/bin/sh
# Start-up of the command-line programs, two builds side by side in one run: `zqc` that only
# prints its usage (a bare start), `zqc` on the one-solution 8-queens query, the same query built
# as a standalone program (`zqc -x`) run again by `zqrun`, and the query's fixed cost above a bare
# start, and every solution of SEND+MORE=MONEY compiled as a standalone program (its work is
# mostly the start-up).  Each figure is the least user+system CPU time of N runs (the machine's load changes wall
# times, much less CPU times), from the rusage of the process (bench/cputime.py: /usr/bin/time
# rounds to 10 ms, more than these programs take); the runs of the two builds alternate.  The answers (the eight
# columns and "Success") must be the same in every run, else the script says so and fails.
# Also prints how many shared libraries each program loads.  Not a test.
#
#   bench/startup_compare.sh BEFORE_BIN AFTER_BIN [runs] [--native]
#
# BEFORE_BIN and AFTER_BIN are two builds' bin folders (build/bin).  Runs under qemu-i386 unless
# --native is given.
set -u
before=$(cd "$1" && pwd) after=$(cd "$2" && pwd) || exit 1
runs=${3:-5}
wrap=qemu-i386
[ "${4:-}" = "--native" ] && wrap=
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/startup_compare.XXXXXX)
for side in before after; do
  mkdir -p "$work/$side"
  cp "$top/tests/corpus/nqueens.zq" "$work/$side/"
  echo 'one c1, c2, c3, c4, c5, c6, c7, c8 Queens(c1, c2, c3, c4, c5, c6, c7, c8)' >"$work/$side/one.zqq"
  mkdir -p "$work/$side/money"
  cp "$top/tests/corpus/puzzle.zq" "$work/$side/money/"
  echo "all s, e, n, d, m, o, r, y in 'money.txt' SendMoreMoney(s, e, n, d, m, o, r, y)" >"$work/$side/money/all.zqq"
done
bin() { [ "$1" = before ] && echo "$before" || echo "$after"; }
# First runs, not counted: the module compiled, the standalone program written, the answers kept.
for side in before after; do
  (cd "$work/$side" && $wrap "$(bin $side)/zqc" nqueens.zq one.zqq >answer.txt 2>/dev/null &&
    $wrap "$(bin $side)/zqc" -x nqueens.zq one.zqq >/dev/null 2>&1) ||
    { echo "the query did not run with the $side build"; exit 1; }
  grep -E '^c[1-8] = |^Success' "$work/$side/answer.txt" >"$work/$side/want.txt"
  (cd "$work/$side/money" && $wrap "$(bin $side)/zqc" -x puzzle.zq all.zqq >/dev/null 2>&1 &&
    $wrap "$(bin $side)/zqrun" Release/all.exe >/dev/null 2>&1 && grep -v '^Elapsed time' money.txt >want.txt) ||
    { echo "SEND+MORE did not build or run with the $side build"; exit 1; }
done
cmp -s "$work/before/money/want.txt" "$work/after/money/want.txt" || { echo "the two builds solve SEND+MORE differently"; exit 1; }
cmp -s "$work/before/want.txt" "$work/after/want.txt" || { echo "the two builds answer differently"; exit 1; }
[ -s "$work/after/want.txt" ] || { echo "no answer"; exit 1; }

# cpu SIDE WHAT COMMAND...: one run's user+system seconds; checks the answer of a query run.
cpu() {
  side=$1 what=$2
  shift 2
  dir=$work/$side
  [ "$what" = money ] && dir=$work/$side/money
  (cd "$dir" && python3 "$top/bench/cputime.py" out.txt "$@" >time.txt)
  if [ "$what" = money ]; then
    grep -v '^Elapsed time' "$work/$side/money/money.txt" | cmp -s - "$work/$side/money/want.txt" ||
      { echo "the $side build solved SEND+MORE differently in a run" >&2; echo -1; return; }
  elif [ "$what" != bare ]; then
    grep -E '^c[1-8] = |^Success' "$work/$side/out.txt" | cmp -s - "$work/$side/want.txt" ||
      { echo "the $side build answered differently in a run of $what" >&2; echo -1; return; }
  fi
  awk 'END { printf "%.4f\n", $1 }' "$dir/time.txt"
}
least() { sort -n | head -1; }

for what in bare query zqrun money; do
  for side in before after; do : >"$work/$side.$what"; done
done
i=0
while [ $i -lt "$runs" ]; do
  for side in before after; do
    b=$(bin $side)
    cpu $side bare $wrap "$b/zqc" >>"$work/$side.bare"
    cpu $side query $wrap "$b/zqc" nqueens.zq one.zqq >>"$work/$side.query"
    cpu $side zqrun $wrap "$b/zqrun" Release/one.exe >>"$work/$side.zqrun"
    cpu $side money $wrap "$b/zqrun" Release/all.exe >>"$work/$side.money"
  done
  i=$((i + 1))
done
if grep -qx -- -1 "$work"/*.query "$work"/*.zqrun "$work"/*.money; then echo "a run answered differently"; exit 1; fi

echo "user+system CPU seconds, least of $runs runs${wrap:+, under $wrap}; answer: $(tr '\n' ' ' <"$work/after/want.txt")"
printf '%-44s %10s %10s\n' "" before after
for what in bare query zqrun money; do
  case $what in
    bare) label="zqc (start and usage)" ;;
    query) label="zqc nqueens.zq one.zqq (8 queens, one)" ;;
    zqrun) label="zqrun Release/one.exe (the same, standalone)" ;;
    money) label="SEND+MORE, every solution, standalone" ;;
  esac
  printf '%-44s %10s %10s\n' "$label" "$(least <"$work/before.$what")" "$(least <"$work/after.$what")"
done
fixed() { echo "$(least <"$work/$1.query") $(least <"$work/$1.bare")" | awk '{ printf "%.4f", $1 - $2 }'; }
printf '%-44s %10s %10s\n' "the query's fixed cost above a bare start" "$(fixed before)" "$(fixed after)"
libs() { (cd "$work/$1" && LD_DEBUG=files "$(bin $1)/$2" $3 2>&1 >/dev/null | grep -c 'calling init:'); }
printf '%-44s %10s %10s\n' "shared libraries initialised by the query" "$(libs before zqc 'nqueens.zq one.zqq')" \
  "$(libs after zqc 'nqueens.zq one.zqq')"
printf '%-44s %10s %10s\n' "... by zqrun" "$(libs before zqrun Release/one.exe)" "$(libs after zqrun Release/one.exe)"
rm -rf "$work"

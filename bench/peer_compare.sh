#!/bin/sh
# Our programs beside GNU Prolog's (the peer, `bench/peers/*.pl` built with `gplc`), whole
# processes side by side in one run on one processor, the runs of the sides
# alternating (which side goes first changes from run to run), each figure the least
# user+system CPU time of RUNS runs (3 by default), to the microsecond (bench/cputime.py).
# The rows:
#   lib     every solution of 12-queens, the library's search (`rtl_queens_bench 12 12 I`),
#           against the peer counting them;
#   q12     12-queens compiled (`zqc -x`, run by `zqrun`), every solution written to its file,
#           against the peer writing them to a file;
#   magic   the order-4 magic square over L32 compiled, every solution to its file, likewise;
#   linear  the same square in `rtl_linear_bench 4` (an L32 pass, then an L pass), against the
#           peer counting its solutions;
#   money   SEND+MORE=MONEY compiled, every solution to its file, the whole process;
#   first8  the first solution of 8-queens as a standalone program under `zqrun`.
# Beside the times: the counts of solutions and backtracks of each side (the library's choice
# points too).  A side's counts (and our results files, less their "Elapsed time" line) must be
# the same in every run, the two builds' the same as each other, and the solutions (for
# 8-queens the answer) the same as the peer's, else the script says so and fails.  With a
# second build its times and ratios are printed beside the first's: the two builds of a change
# measured in one run.  Not a test.
#
#   bench/peer_compare.sh [-r RUNS] [-c CPU] [-o ROWS] BIN [OTHER_BIN]
#
# BIN and OTHER_BIN are bin folders of builds (build/bin); CPU is the processor all runs are
# pinned to (the last one by default); ROWS picks rows by name, comma-separated ("lib,q12").
# The i386 programs run directly.  When `gplc` is missing the script installs it through
# `tools/bootstrap.sh --bench`; where that fails the peer is skipped, with a message, and only
# our times are printed.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/compare_models.sh"
runs=3
cpu=$(($(nproc) - 1))
rows="lib q12 magic linear money first8"
while getopts r:c:o: opt; do
  case $opt in
    r) runs=$OPTARG ;;
    c) cpu=$OPTARG ;;
    o) rows=$(echo "$OPTARG" | tr , ' ') ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { sed -n '2,/^set -u/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2; }
b1=$(cd "$1" && pwd) || exit 1
b2=
[ $# -ge 2 ] && { b2=$(cd "$2" && pwd) || exit 1; }
builds="b1${b2:+ b2}"
bin() { [ "$1" = b1 ] && echo "$b1" || echo "$b2"; }
work=$(mktemp -d /tmp/peer_compare.XXXXXX)
trap 'rm -rf "$work"' EXIT
cputime="python3 $top/bench/cputime.py -c $cpu"

# The peer.
peer=peer
if ! command -v gplc >/dev/null 2>&1; then
  echo "GNU Prolog's gplc is not installed: installing it (tools/bootstrap.sh --bench)" >&2
  "$top/tools/bootstrap.sh" --bench >&2 || true
fi
if command -v gplc >/dev/null 2>&1; then
  mkdir -p "$work/peer"
  for p in queens money magic; do
    gplc -o "$work/peer/$p" "$top/bench/peers/$p.pl" >"$work/peer/$p.log" 2>&1 ||
      { echo "bench/peers/$p.pl did not build:"; cat "$work/peer/$p.log"; exit 1; }
  done
else
  echo "GNU Prolog (gplc) is not installed and could not be installed: the peer is skipped" >&2
  peer=
fi
sides="$builds${peer:+ peer}"

# Our programs, built once per build.
for b in $builds; do
  d=$work/$b
  mkdir -p "$d/q12" "$d/magic" "$d/money" "$d/first8" "$d/lib" "$d/linear"
  queens_module 12 >"$d/q12/queens.zq"
  queens_query 12 solutions.txt >"$d/q12/all.zqq"
  magic_module >"$d/magic/magic.zq"
  magic_query magic.txt >"$d/magic/squares.zqq"
  cp "$top/tests/corpus/puzzle.zq" "$d/money/"
  echo "all s, e, n, d, m, o, r, y in 'money.txt' SendMoreMoney(s, e, n, d, m, o, r, y)" >"$d/money/all.zqq"
  cp "$top/tests/corpus/nqueens.zq" "$d/first8/"
  echo 'one c1, c2, c3, c4, c5, c6, c7, c8 Queens(c1, c2, c3, c4, c5, c6, c7, c8)' >"$d/first8/one.zqq"
  for x in "q12 queens.zq all.zqq" "magic magic.zq squares.zqq" "money puzzle.zq all.zqq" "first8 nqueens.zq one.zqq"; do
    set -- $x
    (cd "$d/$1" && "$(bin $b)/zqc" -x "$2" "$3" >build.log 2>&1) ||
      { echo "$1 did not build with $(bin $b):"; cat "$d/$1/build.log"; exit 1; }
  done
done

# A results file's solutions and backtracks, and a checksum of the file less its elapsed time.
results() {
  echo "solutions $(sed -n 's/.*Number of solutions: *\([0-9]*\).*/\1/p' "$1" | tail -1)" \
    "backtracks $(sed -n 's/.*Number of backtracks: *\([0-9]*\).*/\1/p' "$1" | tail -1)" \
    "file $(grep -v '^Elapsed time' "$1" | cksum | cut -d' ' -f1)"
}

# run ROW SIDE: one run; its CPU seconds appended to ROW.SIDE, its counts to ROW.SIDE.counts.
run() {
  row=$1 side=$2
  if [ "$side" = peer ]; then
    d=$work/peer
    case $row in
      lib) set -- ./queens 12 all ;;
      q12) set -- ./queens 12 all solutions.txt ;;
      magic) set -- ./magic all squares.txt ;;
      linear) set -- ./magic all ;;
      money) set -- ./money money.txt ;;
      first8) set -- ./queens 8 one ;;
    esac
  else
    d=$work/$side/$row b=$(bin "$side")
    case $row in
      lib) set -- "$b/rtl_queens_bench" 12 12 I ;;
      q12) set -- "$b/zqrun" Release/all.exe ;;
      magic) set -- "$b/zqrun" Release/squares.exe ;;
      linear) set -- "$b/rtl_linear_bench" 4 ;;
      money) set -- "$b/zqrun" Release/all.exe ;;
      first8) set -- "$b/zqrun" Release/one.exe ;;
    esac
  fi
  (cd "$d" && rm -f solutions.txt squares.txt magic.txt money.txt &&
    $cputime out.txt "$@" >time.txt) || echo "a run of $row on $side ended with an error" >&2
  cat "$d/time.txt" >>"$work/$row.$side"
  if [ "$side" = peer ]; then
    case $row in
      first8) echo "answer $(head -1 "$d/out.txt") $(tail -1 "$d/out.txt")" ;;
      *) tail -1 "$d/out.txt" ;;
    esac
  else
    case $row in
      lib) awk '$1 == 12 && $2 == "I" { print "solutions " $3 " choicepoints " $4 " backtracks " $5 }' "$d/out.txt" ;;
      q12) results "$d/solutions.txt" ;;
      magic) results "$d/magic.txt" ;;
      money) results "$d/money.txt" ;;
      linear) awk '$1 == "magic" && $2 == 4 { printf "%s: solutions %s choicepoints %s backtracks %s; ", $3, $4, $5, $6 }
                   END { print "" }' "$d/out.txt" ;;
      first8) echo "answer [$(sed -n 's/^c[1-8] = //p' "$d/out.txt" | paste -sd,)] $(grep -x Success "$d/out.txt")" ;;
    esac
  fi >>"$work/$row.$side.counts"
}

i=0
while [ $i -lt "$runs" ]; do
  for row in $rows; do
    order=$sides
    [ $((i % 2)) = 1 ] && order=$(echo "$sides" | tr ' ' '\n' | tac | paste -sd' ')
    for side in $order; do run "$row" "$side"; done
  done
  i=$((i + 1))
done

# The checks.
fail=0
for row in $rows; do
  for side in $sides; do
    if [ "$(sort -u "$work/$row.$side.counts" | wc -l)" != 1 ]; then
      echo "$row: the counts of $side differ between runs:"; sort "$work/$row.$side.counts" | uniq -c; fail=1
    fi
  done
  if [ -n "$b2" ] && ! cmp -s "$work/$row.b1.counts" "$work/$row.b2.counts"; then
    echo "$row: the two builds count differently:"; head -1 "$work/$row.b1.counts" "$work/$row.b2.counts"; fail=1
  fi
  if [ -n "$peer" ]; then
    case $row in
      first8) ours=$(head -1 "$work/$row.b1.counts" | sed "s/ Success$//") theirs=$(head -1 "$work/$row.peer.counts" | sed 's/ solutions.*//') ;;
      linear) ours=$(head -1 "$work/$row.b1.counts" | sed 's/; .*//; s/^L32: //; s/ choicepoints.*//')
        theirs=$(head -1 "$work/$row.peer.counts" | sed 's/ backtracks.*//') ;;
      *) ours=$(head -1 "$work/$row.b1.counts" | sed 's/ choicepoints.*//; s/ backtracks.*//')
        theirs=$(head -1 "$work/$row.peer.counts" | sed 's/ backtracks.*//') ;;
    esac
    [ "$ours" = "$theirs" ] || { echo "$row: ours ($ours) and the peer's ($theirs) differ"; fail=1; }
  fi
done

least() { sort -n "$1" | head -1; }
ratio() { [ -n "$peer" ] && awk -v a="$1" -v p="$2" 'BEGIN { if (p > 0) printf "%.2f", a / p }'; }
echo "user+system CPU seconds, least of $runs runs, pinned to processor $cpu; ratio = ours / peer"
echo "  build 1: $b1${b2:+
  build 2: $b2}"
if [ -n "$b2" ]; then
  printf '%-58s %9s %9s %6s %9s %6s\n' "" peer "build 1" ratio "build 2" ratio
else
  printf '%-58s %9s %9s %6s\n' "" peer ours ratio
fi
for row in $rows; do
  case $row in
    lib) label="12-queens, library's search (rtl_queens_bench 12 12 I)" ;;
    q12) label="12-queens compiled, zqrun, every solution to its file" ;;
    magic) label="magic square 4 over L32 compiled, every solution" ;;
    linear) label="the same square, rtl_linear_bench 4 (L32, then L)" ;;
    money) label="SEND+MORE=MONEY compiled, whole process" ;;
    first8) label="first solution of 8-queens, standalone, zqrun" ;;
  esac
  p=-
  [ -n "$peer" ] && p=$(least "$work/$row.peer")
  t1=$(least "$work/$row.b1")
  if [ -n "$b2" ]; then
    t2=$(least "$work/$row.b2")
    printf '%-58s %9s %9s %6s %9s %6s\n' "$label" "$p" "$t1" "$(ratio "$t1" "$p")" "$t2" "$(ratio "$t2" "$p")"
  else
    printf '%-58s %9s %9s %6s\n' "$label" "$p" "$t1" "$(ratio "$t1" "$p")"
  fi
done
echo "counts:"
for row in $rows; do
  for side in $sides; do
    [ "$side" = b2 ] && cmp -s "$work/$row.b1.counts" "$work/$row.b2.counts" && continue
    name=ours
    [ -n "$b2" ] && [ "$side" != peer ] && name="build ${side#b}"
    [ "$side" = peer ] && name=peer
    printf '  %-7s %-8s %s\n' "$row" "$name" "$(head -1 "$work/$row.$side.counts")"
  done
done
exit $fail

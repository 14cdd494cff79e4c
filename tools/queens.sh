#!/usr/bin/env bash
# Compiles the 8-queens example and runs its query with the command-line driver `zqc`.
# On a fresh machine it first installs the packages and builds the system (what is already
# there is kept: the bootstrap installs only what is missing and the build is incremental).
# The query writes all solutions to queens.txt in the work folder (default /tmp/queens) and
# this prints the file's last lines, ending with "Number of solutions: 92".
# Usage: tools/queens.sh [work-folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZQ_BUILD:-$top/build}
work=${1:-/tmp/queens}

bash "$top/tools/bootstrap.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja
fi
cmake --build "$build" -j "$(nproc)"

# i386 programs start directly where binfmt_misc knows them, else through qemu-i386.
run=()
probe_rc=0
"$build/bin/zqc" >/dev/null 2>&1 || probe_rc=$?
if [ "$probe_rc" -eq 126 ] || [ "$probe_rc" -eq 127 ]; then
  run=(qemu-i386)
fi

mkdir -p "$work"
cp "$top/tests/corpus/nqueens.zq" "$top/tests/corpus/queens.zqq" "$work/"
cd "$work"
"${run[@]}" "$build/bin/zqc" nqueens.zq queens.zqq
tail -n 3 queens.txt

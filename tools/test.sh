#!/usr/bin/env bash
# Sets up the machine (packages), builds everything and runs every test.
# Usage: tools/test.sh [build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
bash "$top/tools/bootstrap.sh"
cmake -S "$top" -B "$build" -G Ninja
cmake --build "$build" -j "$(nproc)"
cd "$build"
# Two tests per core: most of them spend their time waiting (on child processes, the X server, the
# end of a second for the module stamps), not computing.
ctest -j "$((2 * $(nproc)))" --output-on-failure --timeout 600

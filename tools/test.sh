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
ctest -j "$(nproc)" --output-on-failure --timeout 600

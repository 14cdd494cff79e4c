#!/usr/bin/env bash
# Runs the whole test suite again and again to find tests that fail by chance or come close to
# their time limit, as on a small or busy CI machine.
#
# Usage: tools/soak.sh [options] [-- extra ctest arguments]
#   -n N           runs (default 10)
#   --two-cores    pin everything to cores 0 and 1 (taskset -c 0,1) and run ctest -j2
#   --cores LIST   pin to the cores of LIST (taskset syntax, e.g. 0-3); -j follows the count
#   -j J           parallel tests (default: the number of cores used)
#   --busy K       K spinning processes beside the suite (on the same cores when pinned),
#                  killed when the soak ends
#   --build DIR    the build folder (default build beside this script's folder)
#   -R REGEX       only the tests matching REGEX
#   --timeout S    the limit of a test without a TIMEOUT of its own (default 600, as CI)
#   --keep DIR     where the per-run results go (default a fresh temporary folder)
# At the end it lists every failure (test, run) and every test that used more than a quarter of
# its limit (longest time, limit, run).  Exit status: 0 all passed within a quarter of their
# limits, 1 some test failed, 2 none failed but some used more than a quarter of its limit.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
runs=10
cores=""
jobs=""
busy=0
build="$top/build"
regex=""
timeout=600
keep=""
extra=()

while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs=$2; shift 2 ;;
    --two-cores) cores=0,1; shift ;;
    --cores) cores=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    --busy) busy=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -R) regex=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak.sh: unknown option $1 (see --help)" >&2; exit 64 ;;
  esac
done

case "$runs$busy$timeout" in *[!0-9]*) echo "soak.sh: -n, --busy and --timeout take whole numbers" >&2; exit 64 ;; esac
build=$(cd "$build" && pwd) || { echo "soak.sh: no build folder $build" >&2; exit 64; }

pin=()
ncores=$(nproc)
if [ -n "$cores" ]; then
  pin=(taskset -c "$cores")
  ncores=$("${pin[@]}" nproc)
fi
jobs=${jobs:-$ncores}

if [ -z "$keep" ]; then
  keep=$(mktemp -d "${TMPDIR:-/tmp}/zq-soak.XXXXXX")
else
  mkdir -p "$keep"
fi

spinners=()
stop_spinners() {
  local p
  for p in "${spinners[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${spinners[@]}"; do wait "$p" 2>/dev/null || true; done
  spinners=()
}
trap stop_spinners EXIT
trap 'exit 130' INT TERM
for ((k = 0; k < busy; k++)); do
  "${pin[@]}" bash -c 'while :; do :; done' &
  spinners+=("$!")
done

filter=()
[ -n "$regex" ] && filter=(-R "$regex")

# Each test's own limit (its TIMEOUT property), 0 where it has none.
(cd "$build" && ctest --show-only=json-v1 "${filter[@]}" "${extra[@]}") > "$keep/tests.json"

echo "soak: $runs runs in $build, -j$jobs${cores:+ on cores $cores}, $busy busy, results in $keep"
for ((i = 1; i <= runs; i++)); do
  start=$(date +%s)
  set +e
  (cd "$build" && "${pin[@]}" ctest -j "$jobs" --timeout "$timeout" --output-junit "$keep/run$i.xml" \
     --output-on-failure "${filter[@]}" "${extra[@]}") > "$keep/run$i.log" 2>&1
  rc=$?
  set -e
  summary=$(grep -E 'tests passed|tests failed' "$keep/run$i.log" | tail -1 || true)
  echo "run $i: exit $rc, $(( $(date +%s) - start )) s: ${summary:-no summary (see $keep/run$i.log)}"
done

stop_spinners

python3 - "$keep" "$runs" "$timeout" <<'EOF'
import json, os, sys
import xml.etree.ElementTree as ET

keep, runs, default_limit = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
limits = {}
with open(os.path.join(keep, "tests.json")) as f:
    for t in json.load(f).get("tests", []):
        limit = 0.0
        for p in t.get("properties", []):
            if p.get("name") == "TIMEOUT":
                limit = float(p.get("value") or 0)
        limits[t["name"]] = limit if limit > 0 else default_limit

failures, slow, missing, skipped = [], {}, [], set()
for i in range(1, runs + 1):
    path = os.path.join(keep, "run%d.xml" % i)
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError):
        missing.append(i)
        continue
    seen = set()
    for case in root.iter("testcase"):
        name = case.get("name")
        seen.add(name)
        status = case.get("status", "")
        if case.find("failure") is not None or case.find("error") is not None or status == "fail":
            failures.append((name, i))
        elif status == "notrun":
            skipped.add(name)  # skipped by the test itself (a helper of another test)
        t = float(case.get("time") or 0)
        limit = limits.get(name, default_limit)
        if t > limit / 4 and (name not in slow or t > slow[name][0]):
            slow[name] = (t, limit, i)
    for name in limits:
        if name not in seen:
            failures.append((name + " (not run)", i))

print()
if missing:
    print("runs without results: " + ", ".join(map(str, missing)))
if skipped:
    print("skipped: " + ", ".join(sorted(skipped)))
if failures:
    print("failures (test, run):")
    for name, i in failures:
        print("  %s  run %d" % (name, i))
else:
    print("no failures in %d runs" % runs)
if slow:
    print("tests over a quarter of their limit (longest time / limit, run):")
    for name, (t, limit, i) in sorted(slow.items(), key=lambda kv: -kv[1][0] / kv[1][1]):
        print("  %s  %.1f s / %.0f s  run %d" % (name, t, limit, i))
else:
    print("no test used more than a quarter of its limit")
sys.exit(1 if failures or missing else 2 if slow else 0)
EOF

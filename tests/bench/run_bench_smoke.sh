#!/usr/bin/env bash
# A quick run of the footprint and latency benchmarks on the given build, so that they keep
# working between the times they are run in full: one launch of the footprint walk and five
# seconds of the latency measurement, each required to report figures for every row.
# usage: tests/bench/run_bench_smoke.sh <build-dir>
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: run_bench_smoke.sh <build-dir>}" && pwd)
cd "$root"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

bench/footprint/run_footprint.sh "$build" 1 >"$out" 2>&1 || { cat "$out"; exit 1; }
for stage in "idle" "idle, 40 s" "journey" "lesson" "play + take" "tuner"; do
  if ! grep -Eq "^${stage//+/\\+} +total +[0-9.]+ +[0-9.]+" "$out"; then
    cat "$out"
    echo "the footprint walk did not measure the stage \"$stage\"" >&2
    exit 1
  fi
done
echo "footprint: idle total $(awk '$1 == "idle" && $2 == "total" { print $3 " MB PSS" }' "$out")"

bench/latency/run_latency.sh "$build" 5 >"$out" 2>&1 || { cat "$out"; exit 1; }
if grep -q "no events" "$out" || ! grep -q "^Core-to-page" "$out"; then
  cat "$out"
  echo "the latency measurement saw no events" >&2
  exit 1
fi
grep "^Core-to-page" "$out"

#!/bin/sh
# The mirror's per-frame cost: our own pipeline in Node, then the hand landmarker in Chromium on a
# video of a hand, the frames a second of a two-hand take with each model, what the lite model
# costs in accuracy against the full one, how well each model lets late fingers be timed, and the
# memory of a 10-minute filmed take (needs ffmpeg and Debian's chromium).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$root"
npx rolldown bench/mirror/pipeline_bench.ts --format esm --platform node --file "$out/bench.mjs" --log-level warn
node "$out/bench.mjs"
node bench/mirror/landmarker_bench.mjs
node bench/mirror/rate_bench.mjs
node bench/mirror/accuracy_bench.mjs
node bench/mirror/late_bench.mjs
node bench/mirror/memory_bench.mjs

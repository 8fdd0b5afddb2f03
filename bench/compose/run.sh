#!/bin/sh
# Bundles the benchmark with the repository's own bundler and runs it in Node.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$root"
npx rolldown bench/compose/transcribe_bench.ts --format esm --platform node --file "$out/bench.mjs" --log-level warn
node "$out/bench.mjs"

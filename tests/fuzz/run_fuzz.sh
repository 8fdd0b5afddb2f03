#!/usr/bin/env bash
# Fuzzes the command boundary, the service reply mapping, the WAV reader and the reference
# service's request handling with libFuzzer under the address and undefined-behaviour sanitizers:
# first every saved regression input, then each target for a bounded time over a copy of its
# seeds. Any crash fails the run; its input is kept under test-artifacts/fuzz/ to become a
# regression case in regressions/<target>/.
# Usage: tests/fuzz/run_fuzz.sh [build-dir]   (builds in <build-dir>-fuzz with clang-15)
# LUDARA_FUZZ_SECONDS sets each target's time (default 20).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
given="${1:-$root/build}"
build="${given%/}-fuzz"
seconds="${LUDARA_FUZZ_SECONDS:-20}"
targets=(command_fuzz service_reply_fuzz wav_fuzz server_request_fuzz)

# Coverage for the libraries too, so the fuzzer sees into what it calls. Configured every time, so
# that a folder made before a new target still gets the settings it needs.
CC=clang-15 CXX=clang++-15 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUDARA_BUILD_APP=OFF -DLUDARA_BUILD_SERVICE=ON -DLUDARA_BUILD_BENCH=OFF -DLUDARA_SANITIZE=address \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DLUDARA_CCACHE_DIR="${given%/}/ccache" >/dev/null
nice -n 5 ninja -C "$build" -j2 "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"
artifacts="$root/test-artifacts/fuzz"
mkdir -p "$artifacts"
failed=()
for target in "${targets[@]}"; do
  binary="$build/tests/fuzz/$target"
  regressions=("$here/regressions/$target"/*)
  if [[ -e "${regressions[0]}" ]] && ! "$binary" "${regressions[@]}" >"$work/$target.regressions.log" 2>&1; then
    tail -n 30 "$work/$target.regressions.log"
    failed+=("$target (regressions)")
    continue
  fi
  cp -r "$here/seeds/$target" "$work/$target"
  if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -dict="$here/$target.dict" -artifact_prefix="$artifacts/$target-" "$work/$target" >"$work/$target.log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$target.log")
    echo "$target: $runs inputs in ${seconds} s ($rate per second), corpus $(ls "$work/$target" | wc -l) files"
  else
    tail -n 40 "$work/$target.log"
    failed+=("$target")
  fi
done
if (( ${#failed[@]} )); then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $artifacts)" >&2
  exit 1
fi

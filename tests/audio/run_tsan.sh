#!/usr/bin/env bash
# Builds the audio engine's threaded tests with ThreadSanitizer and runs them: the engine thread,
# the device callbacks' threads and the rings between them.
# Usage: tests/audio/run_tsan.sh [build-dir]   (default: build at the repository root)
# The sanitizer build lives in a folder of its own beside the given one (build-dir-tsan): the
# given folder is never reconfigured, or the next build there would lose the application.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
given="${1:-$root/build}"
build="${given%/}-tsan"

cmake -S "$root" -B "$build" -G Ninja -DLUDARA_BUILD_APP=OFF -DLUDARA_BUILD_BENCH=OFF \
  -DLUDARA_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUDARA_CCACHE_DIR="${given%/}/ccache" >/dev/null
ninja -C "$build" -j2 audio_threads_tests
# ./ludara test builds this beside the other groups and runs the tests once they are done.
[[ ${LUDARA_TEST_BUILD_ONLY:-} == 1 ]] && exit 0
# halt_on_error turns any report into a failing exit status.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$build/tests/audio/audio_threads_tests"

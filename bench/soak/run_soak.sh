#!/usr/bin/env bash
# The engine soak: the audio thread on looped-back devices at real-time pace, driven by a loop of
# commands, for a number of minutes (default 60). Prints resident memory over time, the events
# counted and the rings' drops; fails when memory grows after warm-up or an event is lost.
# Usage: bench/soak/run_soak.sh [minutes] [build-dir]   (default build-dir: build at the root)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
minutes="${1:-60}"
build="${2:-$root/build}"

# A folder that is not configured yet gets the ordinary configuration, never a reduced one: it may
# be the folder the application is built in.
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
ninja -C "$build" -j2 engine_soak

seconds=$(( minutes * 60 ))
exec timeout --kill-after=10 $(( seconds + 120 )) "$build/bench/soak/engine_soak" "$seconds"

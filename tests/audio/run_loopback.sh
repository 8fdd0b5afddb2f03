#!/usr/bin/env bash
# Real-audio loopback test: the engine on the real device layer plays into a private PulseAudio
# null sink and hears itself through the sink's monitor.
# Usage: tests/audio/run_loopback.sh [build-dir]   (default: build at the repository root)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"

# A folder that is not configured yet gets the ordinary configuration, never a reduced one: it may
# be the folder the application is built in.
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
ninja -C "$build" -j2 audio_loopback_tests

unset DBUS_SESSION_BUS_ADDRESS
exec "$root/tests/support/with_pulseaudio.sh" \
  timeout --kill-after=10 120 "$build/tests/audio/audio_loopback_tests"

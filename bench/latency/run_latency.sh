#!/usr/bin/env bash
# Time from a sound to the page in the real application: clicks and tones played through the
# loopback sound server while the play exercise's live panel listens; prints percentiles of the
# Core-to-page hop and of the full path from each event's sample time, and the load average.
# usage: bench/latency/run_latency.sh [build folder] [seconds]   (defaults: build, 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
export LUDARA_BIN=$build/ludara LUDARA_LATENCY_SECONDS=${2:-60}
export NO_AT_BRIDGE=1
cd "$root"
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  tests/support/with_pulseaudio.sh node bench/latency/latency.mjs

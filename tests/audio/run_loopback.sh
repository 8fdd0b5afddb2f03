#!/usr/bin/env bash
# Real-audio loopback test: starts a private PulseAudio server whose default sink is a null sink
# and whose default source is that sink's monitor, so whatever the engine plays comes back as its
# microphone input; runs the loopback test binary against it; stops the server.
# Usage: tests/audio/run_loopback.sh [build-dir]   (default: build at the repository root)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DLUDARA_BUILD_APP=OFF >/dev/null
fi
ninja -C "$build" -j2 audio_loopback_tests

work="$(mktemp -d /tmp/ludara-loopback.XXXXXX)"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
unset DBUS_SESSION_BUS_ADDRESS

keeper=""
stop_server() {
  if [[ -n "$keeper" ]]; then kill "$keeper" 2>/dev/null || true; wait "$keeper" 2>/dev/null || true; fi
  local pid_file="$XDG_RUNTIME_DIR/pulse/pid"
  if [[ -f "$pid_file" ]]; then
    local pid
    pid="$(cat "$pid_file")"
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_server EXIT

cat >"$work/server.pa" <<'PA'
load-module module-null-sink sink_name=nullsink rate=48000 channels=2
load-module module-native-protocol-unix auth-anonymous=1
set-default-sink nullsink
set-default-source nullsink.monitor
PA

# --system=false and --disallow-exit keep a root-started server private and alive for the run.
pulseaudio -D -n -F "$work/server.pa" --exit-idle-time=-1 --system=false --disallow-exit \
  --log-target="file:$work/pulse.log"
for _ in $(seq 50); do [[ -S "$XDG_RUNTIME_DIR/pulse/native" ]] && break; sleep 0.1; done
if [[ ! -S "$XDG_RUNTIME_DIR/pulse/native" ]]; then
  echo "run_loopback.sh: the PulseAudio server did not start" >&2
  cat "$work/pulse.log" >&2 || true
  exit 1
fi

# The first capture stream on a fresh null sink's monitor gets no samples for a second or so.
# A silent low-latency player keeps the sink running, and a short throw-away recording takes
# the first-stream stall, so the test's own stream starts on time (the test still measures and
# allows for any stall that remains).
pacat --latency-msec=20 --format=s16le --rate=48000 --channels=2 /dev/zero &
keeper=$!
timeout 3 parec --latency-msec=10 --format=s16le --rate=48000 --channels=1 >/dev/null 2>&1 || true

timeout --kill-after=10 120 "$build/tests/audio/audio_loopback_tests"

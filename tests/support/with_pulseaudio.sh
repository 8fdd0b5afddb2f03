#!/usr/bin/env bash
# Runs a command against a private PulseAudio server with no hardware: one null sink at 48 kHz
# whose monitor is the default source, so whatever is played comes back as microphone input.
# usage: with_pulseaudio.sh COMMAND [ARG...]
set -euo pipefail
dir=$(mktemp -d "${TMPDIR:-/tmp}/ludara-pulse.XXXXXX")
cat >"$dir/default.pa" <<'PA'
load-module module-null-sink sink_name=nullsink rate=48000 channels=2 sink_properties=device.description=NullSink
load-module module-native-protocol-unix auth-anonymous=1
set-default-sink nullsink
set-default-source nullsink.monitor
PA
export HOME=$dir XDG_RUNTIME_DIR=$dir
export PULSE_SERVER="unix:$dir/pulse/native"
pulseaudio --daemonize=no --exit-idle-time=-1 -n -F "$dir/default.pa" --disallow-exit \
  --disable-shm=yes --log-target=file:"$dir/pulse.log" &
pulse=$!
keeper=""
cleanup() {
  [ -n "$keeper" ] && kill "$keeper" 2>/dev/null || true
  kill "$pulse" 2>/dev/null || true
  wait "$pulse" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
  echo "PulseAudio did not start:" >&2
  cat "$dir/pulse.log" >&2 || true
  exit 1
fi
# The first capture stream on a fresh null sink's monitor gets no samples for a second or so,
# which would shift every time stamp of a test's stream. A silent low-latency player keeps the
# sink running, and a short throw-away recording takes that first-stream stall.
pacat --latency-msec=20 --format=s16le --rate=48000 --channels=2 /dev/zero 2>/dev/null &
keeper=$!
timeout 3 parec --latency-msec=10 --format=s16le --rate=48000 --channels=1 >/dev/null 2>&1 || true
"$@"

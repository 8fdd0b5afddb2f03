#!/usr/bin/env bash
# Runs a command against a private PulseAudio server with no hardware: one null sink at 48 kHz
# whose monitor is the default source, so whatever is played comes back as microphone input.
# usage: with_pulseaudio.sh COMMAND [ARG...]
#
# The command may take the server away and bring it back, as a crash and a restart would:
# "$LUDARA_PULSE_CONTROL" stop   kills the server (SIGKILL) and returns once it no longer answers;
# "$LUDARA_PULSE_CONTROL" start  starts the same server on the same socket and returns once it
#                                answers, with its monitor warmed up as at the start.
set -euo pipefail

# The server and its helpers write nothing to the caller's pipes, so that a control call returns
# while they run on.
server_start() {
  pulseaudio --daemonize=no --exit-idle-time=-1 -n -F "$dir/default.pa" --disallow-exit \
    --disable-shm=yes --log-target=file:"$dir/pulse.log" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/server.pid"
  disown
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
  pacat --latency-msec=20 --format=s16le --rate=48000 --channels=2 /dev/zero </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/keeper.pid"
  disown
  timeout 3 parec --latency-msec=10 --format=s16le --rate=48000 --channels=1 </dev/null >/dev/null 2>&1 || true
}

server_stop() {
  local pid
  for name in keeper server; do
    pid=$(cat "$dir/$name.pid" 2>/dev/null || true)
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
    rm -f "$dir/$name.pid"
  done
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 || return 0
    sleep 0.05
  done
}

if [ "${1:-}" = --control ]; then
  dir=$LUDARA_PULSE_DIR
  case "${2:-}" in
    start) server_start ;;
    stop) server_stop ;;
    *) echo "usage: \$LUDARA_PULSE_CONTROL start|stop" >&2; exit 2 ;;
  esac
  exit 0
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/ludara-pulse.XXXXXX")
cat >"$dir/default.pa" <<'PA'
load-module module-null-sink sink_name=nullsink rate=48000 channels=2 sink_properties=device.description=NullSink
load-module module-native-protocol-unix auth-anonymous=1
set-default-sink nullsink
set-default-source nullsink.monitor
PA
printf '#!/bin/sh\nexec %q --control "$@"\n' "$(readlink -f "$0")" >"$dir/control"
chmod +x "$dir/control"
export HOME=$dir XDG_RUNTIME_DIR=$dir
export PULSE_SERVER="unix:$dir/pulse/native"
export LUDARA_PULSE_DIR=$dir LUDARA_PULSE_CONTROL=$dir/control
cleanup() {
  server_stop
  rm -rf "$dir"
}
trap cleanup EXIT
server_start
"$@"

#!/usr/bin/env bash
# Room polling under load: 200 simulated members polling at 2 Hz (400 polls a second) for 30 s,
# once straight to one service process on SQLite and once through nginx, the front proxy of
# docs/service.md, to two processes sharing one PostgreSQL server (a throw-away one in a
# temporary folder). Prints one table row per run, with the service's CPU per poll (the
# processes', not nginx's, which is printed beside), the time the processes' threads waited for
# a core per poll, and the load average. Not part of the tests.
# usage: bench/service/run_bench.sh BUILD_FOLDER [members] [seconds]
set -euo pipefail
build=${1:?usage: $0 BUILD_FOLDER [members] [seconds]}
members=${2:-200}
seconds=${3:-30}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/server/postgres_server.sh"
source "$here/../../tests/server/front_proxy.sh"
cmake --build "$build" --target ludara-service service_load

work=$(mktemp -d /tmp/ludara-bench-XXXXXX)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
  stop_postgres 2>/dev/null || true
}
trap finish EXIT

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Every simulated member calls from 127.0.0.1, so the per-address limits are lifted here.
serve() {
  local port=$1
  shift
  "$build/service/ludara-service" --cert "$work/cert.pem" --key "$work/key.pem" \
    --public-url "https://127.0.0.1:$port" --port "$port" --per-address-per-minute 100000000 \
    --connections-per-address 100000 \
    "$@" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do
    curl -s -o /dev/null --cacert "$work/cert.pem" "https://127.0.0.1:$port/download" && return 0
    sleep 0.1
  done
  echo "the service on port $port did not start" >&2
  return 1
}

# CPU seconds the processes and their threads have used, from /proc.
cpu_seconds() {
  local pid total=0
  for pid in "$@"; do
    total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat")))
  done
  echo "$total $(getconf CLK_TCK)" | awk '{ printf "%.2f", $1 / $2 }'
}

# Runs the load generator, which reads the service processes' CPU time from /proc itself.
load() {
  local pid_options=() pid
  for pid in "${pids[@]}"; do pid_options+=(--service-pid "$pid"); done
  echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
  "$build/bench/service/service_load" "$@" "${pid_options[@]}" || status=1
}

stop_services() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}

echo "| run                        | polls   | rate     | errors | late  | p50 ms | p90 ms | p99 ms | max ms  | CPU ms/poll | wait ms/poll | load average   |"
echo "|----------------------------|---------|----------|--------|-------|--------|--------|--------|---------|-------------|--------------|----------------|"
status=0

port=$(free_port)
serve "$port" --db "$work/bench.db"
load --label "SQLite, 1 process" --db "$work/bench.db" \
  --port "$port" --ca "$work/cert.pem" --members "$members" --seconds "$seconds"
stop_services

start_postgres
# PostgreSQL keeps its own trap; this script's cleanup must run too.
trap finish EXIT
first=$(free_port)
second=$(free_port)
# The first process creates the schema before the second starts.
serve "$first" --postgres "$POSTGRES_CONNINFO" --connections 16 --trusted-proxy 127.0.0.1
serve "$second" --postgres "$POSTGRES_CONNINFO" --connections 16 --trusted-proxy 127.0.0.1
front=$(free_port)
start_front "$work" "$work/cert.pem" "$work/key.pem" "$front" 2 "$first" "$second"
nginx_pids=$(pgrep -d' ' -P "$FRONT_PID")
nginx_before=$(cpu_seconds $nginx_pids)
load --label "nginx, PostgreSQL, 2 proc." --postgres "$POSTGRES_CONNINFO" \
  --port "$front" --ca "$work/cert.pem" --members "$members" --seconds "$seconds"
echo "nginx's workers used $(awk -v a="$nginx_before" -v b="$(cpu_seconds $nginx_pids)" 'BEGIN { printf "%.1f", b - a }') CPU seconds" >&2
kill "$FRONT_PID"
stop_services
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
exit $status

#!/usr/bin/env bash
# The service beyond one machine, with real parts: nginx (Debian's) ends TLS for the clients and
# spreads their calls over two ludara-service processes on one PostgreSQL server, each reached
# over TLS and trusting the address nginx reports only from nginx itself. Through it: a short
# load run of room members polling (no errors allowed), and a check that a client cannot name
# its own address to the limits. A throw-away PostgreSQL and everything else live in a
# temporary folder, removed afterwards.
# usage: tests/server/run_scale_out.sh BUILD_FOLDER
set -euo pipefail
build=${1:?usage: $0 BUILD_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/postgres_server.sh"
source "$here/front_proxy.sh"
cmake --build "$build" --target ludara-service ludara-service-admin service_load >/dev/null

work=$(mktemp -d /tmp/ludara-scale-out-XXXXXX)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  stop_postgres
  rm -rf "$work"
}
trap finish EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# One authority for this run: the front's certificate and the processes' share it.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

start_postgres
# PostgreSQL keeps its own trap; this script's cleanup must run too.
trap finish EXIT
front=$(free_port)
backs=()
for n in 1 2; do
  port=$(free_port)
  backs+=("$port")
  "$build/service/ludara-service" --cert "$work/cert.pem" --key "$work/key.pem" \
    --public-url "https://127.0.0.1:$front" --host 127.0.0.1 --port "$port" \
    --postgres "$POSTGRES_CONNINFO" --connections 8 --trusted-proxy 127.0.0.1 \
    --per-address-per-minute 100000000 2>"$work/service-$n.log" &
  pids+=($!)
  # The first process creates the schema before the second starts.
  for _ in $(seq 100); do
    curl -s -o /dev/null --cacert "$work/cert.pem" "https://127.0.0.1:$port/download" && break
    sleep 0.1
  done
done

start_front "$work" "$work/cert.pem" "$work/key.pem" "$front" 1 "${backs[@]}"
pids+=("$FRONT_PID")

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# Room members polling at 2 Hz through the front: every poll answered.
"$build/bench/service/service_load" --label "nginx, 2 processes" --postgres "$POSTGRES_CONNINFO" \
  --port "$front" --ca "$work/cert.pem" --members 60 --seconds 8 --workers 32 ||
  fail "the load run through the front had errors"

# A client that names another address for itself is not believed: the processes log the
# address nginx saw.
curl -s -o /dev/null --cacert "$work/cert.pem" -H 'X-Forwarded-For: 203.0.113.66' \
  "https://127.0.0.1:$front/download?forged"
sleep 0.5
cat "$work"/service-*.log >"$work/service.log"
grep -q ' 203.0.113.66 ' "$work/service.log" && fail "a client-supplied X-Forwarded-For reached the limits"
grep -q ' 127.0.0.1 GET /download ' "$work/service.log" || fail "the processes did not log the proxy's client address"
# The front spread the polls over both processes.
for n in 1 2; do
  grep -q 'POST /api/rooms/poll 200' "$work/service-$n.log" || fail "process $n answered no poll"
done

if [ "$failed" -ne 0 ]; then
  echo "--- service log (last lines)" >&2
  tail -n 20 "$work/service.log" >&2
  tail -n 20 "$FRONT_FOLDER/error.log" >&2
  exit 1
fi
echo "scale-out through nginx: passed"

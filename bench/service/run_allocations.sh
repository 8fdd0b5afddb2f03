#!/usr/bin/env bash
# Heap allocations per poll: one service process on SQLite with count_allocations.c preloaded,
# 50 simulated members polling at 2 Hz for 10 s; the count is read just before the polls and
# after them. Not part of the tests.
# usage: bench/service/run_allocations.sh BUILD_FOLDER [members] [seconds]
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_FOLDER [members] [seconds]}" && pwd)
members=${2:-50}
seconds=${3:-10}
cmake --build "$build" --target ludara-service service_load count_allocations >/dev/null

work=$(mktemp -d /tmp/ludara-allocations-XXXXXX)
service=
finish() {
  # The service ends on the signal with a status of its own, which must not end this cleanup.
  [ -n "$service" ] && kill "$service" 2>/dev/null && wait "$service" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
LD_PRELOAD=$build/bench/service/libcount_allocations.so LUDARA_ALLOCATIONS_FILE=$work/counts \
  "$build/service/ludara-service" --cert "$work/cert.pem" --key "$work/key.pem" \
  --public-url "https://127.0.0.1:$port" --port "$port" --db "$work/bench.db" 2>/dev/null &
service=$!
for _ in $(seq 100); do
  curl -s -o /dev/null --cacert "$work/cert.pem" "https://127.0.0.1:$port/download" && break
  sleep 0.1
done

row=$("$build/bench/service/service_load" --label "allocations" --db "$work/bench.db" --port "$port" \
  --ca "$work/cert.pem" --members "$members" --seconds "$seconds" --workers 16 \
  --service-pid "$service" --signal-allocations) || echo "the load run had errors" >&2
echo "$row"
sleep 0.2
polls=$(echo "$row" | awk -F'|' '{ print $3 + 0 }')
awk -v polls="$polls" 'NR == 1 { before = $1 } NR == 2 { after = $1 }
  END { printf "%d polls, %d allocations in the service: %.0f a poll\n", polls, after - before, (after - before) / polls }' "$work/counts"

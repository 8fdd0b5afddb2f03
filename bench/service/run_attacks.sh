#!/usr/bin/env bash
# The service under attack from the loopback: starts it as `./ludara serve` does (its own
# folder, certificate authority and SQLite file, default limits), opens the accounts of a
# normal client and of a victim, and runs bench/service/service_attacks, which prints one table
# row per attack run alone and one for all of them at once. Not part of the tests.
# usage: bench/service/run_attacks.sh BUILD_FOLDER [seconds per run]
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_FOLDER [seconds per run]}" && pwd)
seconds=${2:-15}
root=$(cd "$(dirname "$0")/../.." && pwd)
cmake --build "$build" --target ludara-service ludara-service-admin service_attacks >/dev/null

work=$(mktemp -d /tmp/ludara-attacks-XXXXXX)
service=
finish() {
  # The service ends on the signal with a status of its own, which must not end this cleanup.
  [ -n "$service" ] && kill "$service" 2>/dev/null && wait "$service" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
home=$work/home
LUDARA_BUILD_DIR=$build LUDARA_SERVICE_HOME=$home "$root/ludara" serve --port "$port" \
  >"$work/serve.out" 2>"$work/service.log" &
service=$!
for _ in $(seq 300); do
  [ -f "$home/authority.pem" ] &&
    curl -s -o /dev/null --cacert "$home/authority.pem" "https://127.0.0.1:$port/download" && break
  sleep 0.1
done

# Accounts: one for the normal client in each run, and the one whose password is raced.
password=$(openssl rand -hex 12)
probes=()
for name in victim probe0 probe1 probe2 probe3 probe4 probe5 probe6; do
  "$build/service/ludara-service-admin" --db "$home/service.db" add "$name" --name-ar "$name" >/dev/null
  echo "$password" | "$build/service/ludara-service-admin" --db "$home/service.db" password "$name" >/dev/null
  [ "$name" != victim ] && probes+=(--probe "$name")
done

"$build/bench/service/service_attacks" --port "$port" --ca "$home/authority.pem" --service-pid "$service" \
  --seconds "$seconds" --password "$password" --victim victim "${probes[@]}"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
grep -c ' 500$' "$work/service.log" | sed 's/^/server errors (500) in the log: /'

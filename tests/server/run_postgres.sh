#!/usr/bin/env bash
# Runs the service tests again on PostgreSQL: starts a throw-away server (Debian's postgresql)
# in a temporary folder, points the tests at it, and removes it afterwards. Builds only the
# service's test target into the given build folder and leaves its configuration alone.
# usage: tests/server/run_postgres.sh BUILD_FOLDER
set -euo pipefail
build=${1:?usage: $0 BUILD_FOLDER}
cmake --build "$build" --target server_tests ludara-service

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$pgbin" ]; then
  echo "PostgreSQL is not installed (Debian package postgresql)" >&2
  exit 1
fi

folder=$(mktemp -d /tmp/ludara-postgres-XXXXXX)
# PostgreSQL refuses to run as root: as root, run it as its own system user.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
[ "$(id -u)" -eq 0 ] && chown postgres: "$folder"
stop() {
  as_owner "$pgbin/pg_ctl" -D "$folder/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$folder"
}
trap stop EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
as_owner "$pgbin/initdb" -D "$folder/data" -U ludara -A trust -E UTF8 >/dev/null
as_owner "$pgbin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w \
  -o "-c listen_addresses=127.0.0.1 -p $port -k $folder -c fsync=off" start >/dev/null

export LUDARA_TEST_POSTGRES="host=127.0.0.1 port=$port user=ludara dbname=postgres"
"$build/tests/server/server_tests" --gtest_filter='*/postgres:*Postgres*'

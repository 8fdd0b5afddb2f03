# Sourced by the scripts that need a throw-away PostgreSQL server (Debian's postgresql).
# start_postgres: starts one in a new temporary folder, sets POSTGRES_CONNINFO, and stops and
# removes it when the calling script exits.

postgres_bin() {
  ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1
}

# PostgreSQL refuses to run as root: as root, run it as its own system user.
as_postgres_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

start_postgres() {
  local pgbin port
  pgbin=$(postgres_bin)
  if [ -z "$pgbin" ]; then
    echo "PostgreSQL is not installed (Debian package postgresql)" >&2
    return 1
  fi
  POSTGRES_FOLDER=$(mktemp -d /tmp/ludara-postgres-XXXXXX)
  [ "$(id -u)" -eq 0 ] && chown postgres: "$POSTGRES_FOLDER"
  trap stop_postgres EXIT
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  as_postgres_owner "$pgbin/initdb" -D "$POSTGRES_FOLDER/data" -U ludara -A trust -E UTF8 >/dev/null
  as_postgres_owner "$pgbin/pg_ctl" -D "$POSTGRES_FOLDER/data" -l "$POSTGRES_FOLDER/server.log" -w \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $POSTGRES_FOLDER -c max_connections=200" start >/dev/null
  POSTGRES_CONNINFO="host=127.0.0.1 port=$port user=ludara dbname=postgres"
}

stop_postgres() {
  as_postgres_owner "$(postgres_bin)/pg_ctl" -D "$POSTGRES_FOLDER/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$POSTGRES_FOLDER"
}

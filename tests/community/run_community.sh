#!/usr/bin/env bash
# The real application against the reference service over HTTPS: an application built to call a
# service on this machine and to trust a certificate authority made for this run only, the
# service started as `./ludara serve` starts it (SQLite, a release folder), accounts opened with
# the administrator's tool, and tests/app/community.test.mjs driving the application.
# usage: tests/community/run_community.sh <build-dir>
# The application is built in <build-dir>-community, sharing the given folder's compiler cache: the
# service's address and authority are build settings, so the folder it is given is never
# reconfigured. The service is the one built in the given folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
given=$(cd "${1:?usage: run_community.sh <build-dir>}" && pwd)
own=$given-community
cd "$root"

work=$(mktemp -d "${TMPDIR:-/tmp}/ludara-community.XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The build's own lines are kept out of the way, and shown when it fails.
build() {
  local folder=$1
  shift
  nice -n 5 cmake --build "$folder" -j 2 --target "$@" >"$work/build.log" || { tail -n 40 "$work/build.log" >&2; return 1; }
}

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
url=https://localhost:$port

cmake -S "$root" -B "$own" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUDARA_BUILD_APP=ON \
  -DLUDARA_BUILD_SERVICE=OFF -DLUDARA_BUILD_TESTS=OFF -DLUDARA_BUILD_BENCH=OFF \
  -DLUDARA_DEV_BUILD=OFF -DLUDARA_SANITIZE= -DLUDARA_SERVICE_BASE_URL="$url" \
  -DLUDARA_SERVICE_ROOTS="$work/service/authority.pem" -DLUDARA_CCACHE_DIR="$given/ccache" >/dev/null
build "$given" ludara-service ludara-service-admin

# `./ludara serve` makes the authority and the certificate for localhost in its folder on first
# start; the application is built to trust that authority once it exists.
mkdir -p "$work/service/releases"
LUDARA_BUILD_DIR=$given LUDARA_SERVICE_HOME=$work/service "$root/ludara" serve --port "$port" \
  >"$work/service.log" 2>&1 &
server=$!
answers() { [ -f "$work/service/authority.pem" ] && curl -s --cacert "$work/service/authority.pem" -o /dev/null "$url/"; }
for _ in $(seq 1 300); do
  answers && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.2
done
answers || { echo "the service did not start:" >&2; cat "$work/service.log" >&2; exit 1; }
build "$own" ludara

admin=$given/service/ludara-service-admin
db=$work/service/service.db
# username:Arabic name:grant; the camera assist's account is the only one that holds its grant.
# Each student chooses the password on the one-time link the tool prints, as a student would.
for who in amal:أمل:telemetry badr:بدر:telemetry hala:هالة:assist; do
  IFS=: read -r username nameAr grant <<<"$who"
  link=$("$admin" --db "$db" --public-url "$url" add "$username" --name-ar "$nameAr" --days 30 \
    --grant "$grant" | grep -o "$url/account/password?link=[0-9a-f]*")
  curl -sf --cacert "$work/service/authority.pem" -o /dev/null "$link"
  curl -sf --cacert "$work/service/authority.pem" -o /dev/null --data-urlencode "link=${link##*=}" \
    --data-urlencode "password=community-test-$username" \
    --data-urlencode "again=community-test-$username" "$url/account/password"
done

LUDARA_BIN=$own/ludara LUDARA_COMMUNITY_ADMIN=$admin LUDARA_COMMUNITY_DB=$db \
  LUDARA_COMMUNITY_RELEASES=$work/service/releases LUDARA_COMMUNITY_LOG=$work/service.log \
  LUDARA_COMMUNITY_URL=$url \
  tests/app/run.sh tests/app/community.test.mjs

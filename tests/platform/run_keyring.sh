#!/usr/bin/env bash
# The credential store against a real Secret Service: gnome-keyring in a private D-Bus session,
# its login keyring created with a password under a throw-away HOME.
# usage: tests/platform/run_keyring.sh <build-dir>
set -euo pipefail
build=$(cd "${1:?usage: run_keyring.sh <build-dir>}" && pwd)
home=$(mktemp -d "${TMPDIR:-/tmp}/ludara-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config
export XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- bash -c '
  set -euo pipefail
  # --unlock reads the password from standard input and creates the login keyring with it.
  printf "ludara-test-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$0" --gtest_filter=WithAKeyring.*
' "$build/tests/platform/keyring_tests"

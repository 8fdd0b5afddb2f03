#!/usr/bin/env bash
# End-to-end tests of the real application: a virtual X display, a private D-Bus session, a
# private PulseAudio server whose null sink loops back to the microphone, and
# node's test runner over tests/app (WebKitWebDriver drives the web view).
# usage: tests/app/run.sh [test files...]   (default: every test in tests/app)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export LUDARA_BIN=${LUDARA_BIN:-$root/build/ludara}
export NO_AT_BRIDGE=1
cd "$root"
# The display's frame buffer is kept in a file, so a test can look at what the windows show.
screen_dir=$(mktemp -d "${TMPDIR:-/tmp}/ludara-screen.XXXXXX")
trap 'rm -rf "$screen_dir"' EXIT
export LUDARA_SCREEN_FILE=$screen_dir/Xvfb_screen0
# A test that hangs (a web process once deadlocked inside its media pipeline while the camera
# started) fails after ten minutes instead of holding the whole run; the limit also bounds each
# file as a whole, so it stays well above the longest file.
run_files() {
  xvfb-run -a -s "-screen 0 1600x1000x24 -fbdir $screen_dir" dbus-run-session -- \
    tests/support/with_pulseaudio.sh node --test --test-concurrency=1 --test-timeout=600000 "$@"
}
if [ $# -gt 0 ]; then
  run_files "$@"
  exit
fi
# The device-loss test kills its sound server and starts another; a take graded on the loopback
# after such a restart has been seen to miss its notes, so that test gets a server of its own.
mapfile -t files < <(ls tests/app/*.test.mjs | grep -v '/devices\.test\.mjs$')
status=0
run_files "${files[@]}" || status=$?
run_files tests/app/devices.test.mjs || status=$?
exit "$status"

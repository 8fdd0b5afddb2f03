#!/usr/bin/env bash
# Memory of the running application: PSS and RSS of each of its processes and their sum, with the
# main window idle and after a walk through the journey, a lesson, a take of the play exercise and
# the tuner; the median of several launches. Run with nothing else using WebKit on the machine, since
# processes that share WebKit's libraries split their pages and lower every PSS.
# usage: bench/footprint/run_footprint.sh [build folder] [launches]   (defaults: build, 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
export LUDARA_BIN=$build/ludara LUDARA_FOOTPRINT_LAUNCHES=${2:-3}
export NO_AT_BRIDGE=1
if others=$(pgrep -f WebKitWebProcess); then
  echo "warning: other WebKit processes run now ($(echo $others)); PSS will read low" >&2
fi
cd "$root"
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  tests/support/with_pulseaudio.sh node bench/footprint/footprint.mjs

#!/usr/bin/env bash
# The Debian package: built with CPack from the given build folder (into a folder of its own),
# checked for its files and declared dependencies, unpacked into a fresh root and started there
# under the real-application tests' window checks.
# Usage: tests/package/run_package.sh [build-dir]   (default: build at the repository root)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
out=$(mktemp -d "${TMPDIR:-/tmp}/ludara-package.XXXXXX")
trap 'rm -rf "$out"' EXIT

ninja -C "$build" -j2 ludara
cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb=$(ls "$out"/ludara_*_amd64.deb)

fail() { echo "package: $*" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libwebkit2gtk-4.1-0 libgtk-3-0 librtaudio6 libcurl4 libfftw3-single3; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/ludara ./usr/share/applications/app.ludara.Ludara.desktop \
    ./usr/share/icons/hicolor/128x128/apps/app.ludara.Ludara.png ./usr/share/doc/ludara/copyright \
    ./usr/share/doc/ludara/licences/OFL.txt ./usr/share/doc/ludara/licences/react.LICENSE \
    ./usr/share/doc/ludara/licences/vexflow.LICENSE; do
  grep -qF " $file" <<<"$contents" || fail "missing $file"
done
if grep -q "ludara-service\|ludara-analyze" <<<"$contents"; then fail "the service or a tool went into the package"; fi

dpkg -x "$deb" "$out/root"
desktop-file-validate "$out/root/usr/share/applications/app.ludara.Ludara.desktop"
echo "package: $(basename "$deb"), $(du -h "$deb" | cut -f1); starting the unpacked binary"
LUDARA_BIN="$out/root/usr/bin/ludara" "$root/tests/app/run.sh" "$root/tests/app/window.test.mjs"

#!/usr/bin/env bash
# Runs ludara-analyze and aubio (aubiopitch -p yin + aubioonset -O specflux, same windows and
# hop) over the same one-minute 48 kHz WAV and prints their CPU times and the ratio.
# Usage: bench/audio/compare_aubio.sh [build-dir] [file.wav]
#   build-dir defaults to build at the repository root; without a file, a one-minute test
#   recording (plucked tones) is made with sox.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
analyze="$build/tools/analyze/ludara-analyze"
for tool in aubiopitch aubioonset sox; do
  command -v "$tool" >/dev/null || { echo "compare_aubio.sh: $tool is missing (apt-get install aubio-tools sox)" >&2; exit 1; }
done
[[ -x "$analyze" ]] || ninja -C "$build" -j2 ludara-analyze

work="$(mktemp -d /tmp/ludara-compare.XXXXXX)"
trap 'rm -rf "$work"' EXIT
wav="${2:-}"
if [[ -z "$wav" ]]; then
  wav="$work/minute.wav"
  # Sixty one-second plucks over two octaves from G3, quarter tones included.
  parts=()
  for i in $(seq 0 59); do
    hz=$(awk -v q="$(( (i * 7) % 48 ))" 'BEGIN { printf "%.3f", 196 * 2 ^ (q / 24) }')
    sox -V1 -n -r 48000 -b 16 -c 1 "$work/p$i.wav" synth 1 pluck "$hz" fade 0 1 0.2 vol 0.8
    parts+=("$work/p$i.wav")
  done
  sox "${parts[@]}" "$wav"
fi

# CPU seconds (user + system) of one command, its output discarded.
cpu_seconds() {
  local TIMEFORMAT='%U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%.3f", $1 + $2 }'
}

ours=$(cpu_seconds "$analyze" "$wav")
pitch=$(cpu_seconds aubiopitch -i "$wav" -r 48000 -B 2048 -H 512 -p yin)
onset=$(cpu_seconds aubioonset -i "$wav" -r 48000 -B 1024 -H 512 -O specflux)
duration=$(soxi -D "$wav")

awk -v ours="$ours" -v pitch="$pitch" -v onset="$onset" -v d="$duration" 'BEGIN {
  aubio = pitch + onset
  printf "audio:          %.1f s\n", d
  printf "ludara-analyze: %.3f s CPU (%.0fx real time)\n", ours, d / ours
  printf "aubio:          %.3f s CPU (aubiopitch yin %.3f + aubioonset specflux %.3f)\n", aubio, pitch, onset
  printf "ratio:          ludara-analyze is %.2fx faster than aubio\n", aubio / ours
}'

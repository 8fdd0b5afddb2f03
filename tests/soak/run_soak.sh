#!/usr/bin/env bash
# Two minutes of the engine soak (bench/soak/run_soak.sh runs the hour).
# Usage: tests/soak/run_soak.sh [build-dir]   (default: build at the repository root)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
exec "$root/bench/soak/run_soak.sh" 2 "${1:-$root/build}"

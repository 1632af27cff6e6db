#!/usr/bin/env bash
# Installs dependencies, builds, and starts the engine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${NORVA_BUILD_DIR:-$root/build}/bin/Player" "$@"

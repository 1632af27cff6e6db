#!/usr/bin/env bash
# Installs dependencies, builds, and starts the engine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
# Without arguments the Player opens the Showcase sample project.
if [ "$#" -eq 0 ]; then
  set -- "$root/Samples/Showcase/" "" "Scenes/Showcase.scene" "useLibrary"
fi
exec "${NORVA_BUILD_DIR:-$root/build}/bin/Player" "$@"

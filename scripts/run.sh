#!/usr/bin/env bash
# Installs dependencies, builds, and starts the engine.
# Without arguments the Editor opens the Showcase sample project: a copy of
# Samples/Showcase in the build folder (made once; the Editor writes its
# settings, caches and solution files there, never into the source tree).
# With arguments the Player runs them in its positional form.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${NORVA_BUILD_DIR:-$root/build}"
if [ "$#" -gt 0 ]; then
  exec "$build/bin/Player" "$@"
fi
sample="$build/Samples/Showcase"
mkdir -p "$sample"
# Files missing from the copy come from the source tree; edited ones are kept.
cp -R -n "$root/Samples/Showcase/." "$sample/"
NORVA_EDITOR_OPEN_PROJECT="$sample/" exec "$build/bin/NorvaEditor"

#!/usr/bin/env bash
# Installs dependencies, builds, and runs the whole test suite headless.
# Extra arguments go to ctest (for example: -L unit for the fast tests alone).
# --sanitize (first argument) builds into build-asan with AddressSanitizer and
# UndefinedBehaviorSanitizer (leak detection on) and runs the tests there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
configure=()
if [ "${1:-}" = "--sanitize" ]; then
  shift
  export NORVA_BUILD_DIR="${NORVA_BUILD_DIR:-$root/build-asan}"
  configure=(-DNORVA_SANITIZE=ON -DNORVA_BUILD_BENCHMARKS=OFF)
fi
build="${NORVA_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "${configure[@]}"
export ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 NORVA_TESTING=1
cd "$build"
# Tests work in folders of their own: whatever they make or change in the
# programs' folder is named afterwards and fails the run.
stamp="$(mktemp)"
trap 'rm -f "$stamp"' EXIT
status=0
# Window and GL tests need an X server; Xvfb gives one when there is no display.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)" "$@" || status=$?
else
  ctest --output-on-failure -j "$(nproc)" "$@" || status=$?
fi
left="$(find "$build/bin" -mindepth 1 -maxdepth 1 -newer "$stamp" -printf '%f\n')"
if [ -n "$left" ]; then
  echo "Tests wrote into $build/bin (they must work in temporary folders of their own):" >&2
  echo "$left" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"

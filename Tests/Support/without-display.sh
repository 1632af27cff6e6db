#!/bin/sh
# Runs a test program as if no display were there (no X or Wayland server named,
# SDL's own choice of video driver): it must end well, with cases skipped.
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -ne 0 ]; then
  echo "without a display the program failed (exit status $status)"
  exit 1
fi
if ! printf '%s\n' "$output" | grep -q '^\[  SKIPPED \] [0-9]'; then
  echo "without a display the program skipped nothing"
  exit 1
fi

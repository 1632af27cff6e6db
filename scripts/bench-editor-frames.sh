#!/usr/bin/env bash
# Interface-only frames against frames that draw the scene view again, side by
# side in one run of the real Editor (Xvfb 1600 x 1000 without a window manager,
# so the window keeps its 1280 x 800; Mesa's llvmpipe) on a
# copy of the project. Rounds alternate: the pointer moving over the
# Hierarchy's rows (only the interface changes; the scene view's picture is
# kept) and the wheel turned over the scene view (its camera moves: the scene
# is drawn again). The Editor logs each frame (NORVA_EDITOR_FRAME_LOG): its
# time and the process's processor time in it (every thread, llvmpipe's too).
# Printed: the medians of both kinds and their ratio, with the machine's load.
# NORVA_BENCH_KEEP=1 keeps the folder (the logs).
# Usage: scripts/bench-editor-frames.sh [build folder] [rounds] [events per round] [project]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-6}
events=${3:-30}
project=${4:-$root/Samples/Showcase}
. "$root/scripts/editor-bench-session.sh"

frames="$work/frames.log"
: >"$frames"
start_editor "$work/editor.out" NORVA_EDITOR_OPEN_PROJECT="$work/project/" NORVA_EDITOR_UI_REPORT="$work/ui.txt" \
  NORVA_EDITOR_FRAME_LOG="$frames"
wait_for "value resting 1" "$work/ui.txt"

# Screen positions from the interface report: a Hierarchy row and the scene view's middle.
read -r ox oy < <(awk '$1 == "origin" {print $2, $3}' "$work/ui.txt")
read -r rx ry < <(awk '$1 == "item" && $2 == "\"Hierarchy/Cube\"" {print $3 + 30, $4 + 8}' "$work/ui.txt")
read -r sx sy < <(awk '$1 == "window" && $2 == "\"Scene\"" {print $3 + $5 / 2, $4 + $6 / 2}' "$work/ui.txt")
[ -n "${rx:-}" ] && [ -n "${sx:-}" ] || { echo "no Hierarchy row or scene view in the report" >&2; exit 1; }
# The window's size: the dock host ("Main") spans it below the menu and toolbar.
size=$(awk '$1 == "window" && $2 == "\"Main\"" {print $5 " x " $4 + $6}' "$work/ui.txt")

# Frames of one round, tagged with its kind.
round() {
  local kind=$1 start
  start=$(wc -l <"$frames")
  for ((e = 0; e < events; ++e)); do
    if [ "$kind" = interface ]; then
      xdotool mousemove_relative -- 0 $(( (e / 4) % 2 ? -5 : 5 ))
    else
      xdotool click $(( e % 2 ? 5 : 4 ))
    fi
    sleep 0.03
  done
  sleep 1.5
  tail -n +"$((start + 1))" "$frames" | sed "s/^/$kind /" >>"$work/tagged"
}
for ((r = 0; r < rounds; ++r)); do
  xdotool mousemove $((ox + rx)) $((oy + ry)); sleep 0.5
  round interface
  xdotool mousemove $((ox + sx)) $((oy + sy)); sleep 0.5
  round scene
done

# Interface frames keep the scene view's picture (views reused); scene frames are those that drew it (none reused).
ui_wall=$(awk '$1 == "interface" && $4 > 0 {print $2}' "$work/tagged" | median)
ui_cpu=$(awk '$1 == "interface" && $4 > 0 {print $3}' "$work/tagged" | median)
ui_n=$(awk '$1 == "interface" && $4 > 0' "$work/tagged" | wc -l)
full_wall=$(awk '$1 == "scene" && $4 == 0 {print $2}' "$work/tagged" | median)
full_cpu=$(awk '$1 == "scene" && $4 == 0 {print $3}' "$work/tagged" | median)
full_n=$(awk '$1 == "scene" && $4 == 0' "$work/tagged" | wc -l)
echo "frames of the Editor on $(basename "$project"), a $size window on a 1600 x 1000 screen (load $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores), medians:"
echo "  interface only ($ui_n frames): ${ui_wall} ms, ${ui_cpu} ms of processor time"
echo "  scene view drawn ($full_n frames): ${full_wall} ms, ${full_cpu} ms of processor time"
awk -v a="$ui_wall" -v b="$full_wall" -v c="$ui_cpu" -v d="$full_cpu" 'BEGIN {
  if (a > 0 && b > 0) printf "  interface-only frame / full frame: %.2f of the time, %.2f of the processor time\n", a / b, c / d }'

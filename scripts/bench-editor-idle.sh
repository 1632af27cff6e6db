#!/usr/bin/env bash
# Idle Editor: the processor time the real Editor spends while nobody touches
# it, as a share of one core. The Editor runs under an Xvfb of its own
# (1600 x 1000, Mesa's llvmpipe) from a program folder of its own on a copy of
# the project; once its main window is ready it is left alone for the settle
# time (default 2 s), then its user and system time over the measured time
# (default 30 s) is read from /proc. The same is measured for the project
# selector left open. The machine's load average is printed beside, as the
# figures depend on it. NORVA_BENCH_KEEP=1 keeps the folder (the logs).
# Usage: scripts/bench-editor-idle.sh [build folder] [seconds] [project] [settle seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-30}
project=${3:-$root/Samples/Showcase}
settle=${4:-2}
. "$root/scripts/editor-bench-session.sh"

ticks=$(getconf CLK_TCK)
# User and system time of the process in clock ticks.
cputicks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Starts the Editor with the environment given, waits until its log holds the
# text, then measures it. Prints the share of one core in per cent.
measure() {
  local ready=$1 log=$2
  shift 2
  start_editor "$log" "$@"
  wait_for "$ready" "$log"
  sleep "$settle"
  local before after
  before=$(cputicks "$editor")
  sleep "$seconds"
  after=$(cputicks "$editor")
  stop_editor
  awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" 'BEGIN {printf "%.1f", 100 * t / hz / s}'
}

load=$(cut -d' ' -f1 /proc/loadavg)
# In this shell (not a subshell), so that the clean-up at exit knows the Editor that runs.
measure "Editor ready" "$work/editor.out" NORVA_EDITOR_OPEN_PROJECT="$work/project/" >"$work/main.share"
measure "Project selector: loaded" "$work/selector.out" >"$work/selector.share"
main=$(cat "$work/main.share")
selector=$(cat "$work/selector.share")
echo "idle over ${seconds} s after ${settle} s without input (load ${load} -> $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores):"
echo "  Editor on $(basename "$project"): ${main} % of one core"
echo "  project selector: ${selector} % of one core"

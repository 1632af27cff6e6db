#!/usr/bin/env bash
# Player start-up: time from exec to the end of the first frame that shows the
# first scene (the "Quitting after 1 frames" line, logged right after that
# frame is presented), alternated for a number of rounds under one Xvfb of its
# own: cold (the engine's shader cache empty: every stage through the shader
# compiler tool), warm (the caches filled by the runs before) and, with
# Mesa's disk cache empty as well, cold-driver (the driver's compiler and code
# generator too). Medians of each, with the medians of the moments the window
# and the scene's load are logged. The Player runs from a program folder of
# its own on a copy of the project, as a test does. NORVA_BENCH_LINES=<file>
# appends every run's log lines with their times.
# Usage: scripts/bench-player-start.sh [build folder] [rounds] [project]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-9}
project=${3:-$root/Samples/Showcase}
for file in Player shadercRelease NorvaEngine.dll; do
  [ -e "$build/bin/$file" ] || { echo "no $build/bin/$file: build the Player and shadercRelease targets" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The program folder: the programs linked (else copied), the folders linked.
mkdir -p "$work/bin" "$work/project"
for file in Player shadercRelease NorvaEngine.dll; do
  ln "$build/bin/$file" "$work/bin/$file" 2>/dev/null || cp -p "$build/bin/$file" "$work/bin/$file"
done
for folder in BuiltinResources Mono; do
  ln -s "$(readlink -f "$build/bin/$folder")" "$work/bin/$folder"
done
cp -R "$project/." "$work/project/"

. "$root/scripts/bench-common.sh"
start_xvfb 1280x1024

# One start; prints "window scene frame" in milliseconds from exec.
start() {
  local mesa=$1 start line
  start=$EPOCHREALTIME
  while IFS= read -r line; do
    printf '%s %s\n' "$EPOCHREALTIME" "$line"
  done < <(DISPLAY=$display ALSOFT_DRIVERS=null MESA_SHADER_CACHE_DIR="$mesa" NORVA_PLAYER_QUIT=1 NORVA_PLAYER_FRAMES=1 \
             "$work/bin/Player" "$work/project/" Project/bin/Debug/ "" useLibrary 1280 800 false /d 2>&1) >"$work/lines"
  [ -n "${NORVA_BENCH_LINES:-}" ] && awk -v start="$start" '{printf "%8.1f %s\n", ($1 - start) * 1000, substr($0, length($1) + 2)}' "$work/lines" >>"$NORVA_BENCH_LINES"
  awk -v start="$start" '
    function at(name) { return name in t ? sprintf("%.1f", (t[name] - start) * 1000) : "-" }
    / SDL window created successfully/ && !("w" in t) { t["w"] = $1 }
    / Scene opened:/ && !("s" in t) { t["s"] = $1 }
    / Quitting after 1 frames/ && !("f" in t) { t["f"] = $1 }
    END { print at("w"), at("s"), at("f") }' "$work/lines"
}

# Both caches filled once, so the first warm run is warm.
start "$work/mesa-warm" >/dev/null
for ((i = 1; i <= rounds; ++i)); do
  rm -rf "$work/ShaderCache"
  start "$work/mesa-warm" >>"$work/cold"
  start "$work/mesa-warm" >>"$work/warm"
  rm -rf "$work/ShaderCache" "$work/mesa-cold"
  start "$work/mesa-cold" >>"$work/cold-driver"
done

column() { awk -v c="$1" '{print $c}' | grep -v '^-$' | median; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $rounds alternated rounds, medians in ms from exec"
for kind in cold warm cold-driver; do
  printf '%s: window %s, scene loaded %s, first scene frame %s (range %s-%s)\n' "$kind" \
    "$(column 1 <"$work/$kind")" "$(column 2 <"$work/$kind")" "$(column 3 <"$work/$kind")" \
    "$(awk '{print $3}' "$work/$kind" | sort -g | head -1)" "$(awk '{print $3}' "$work/$kind" | sort -g | tail -1)"
done

#!/usr/bin/env bash
# Scene load of 10 000 objects: the engine's SceneLoadBench against Godot 3.2's
# load and instance of its equivalent binary scene (when godot3-server is
# installed), interleaved for a number of rounds; medians of each. The growth
# from 10 000 to 100 000 objects comes from LoadGrowth (both sizes loaded side
# by side in one process, thread CPU time), flat and under one parent; the
# one-parent scene's load and clear against the flat one's from
# ShapeSideBySide (in turn in one process). Each round runs FirstLoad alone in
# a fresh process (the first load of the 10 000 cubes under one parent, as the
# Player's first scene, against that process's later loads) right before
# Godot's own fresh process. Each round also loads on the
# OpenGL back end (NORVA_BENCH_GL=1; under xvfb-run when there is no display),
# where the meshes make their GPU buffers, reported beside the no-op figure.
# The Godot scene's maker is the anchor folder "godot-anchor" of the team's
# shared bench folder, found as the tests find the shared fixtures: the
# environment variable NORVA_SHARED_BENCH when set, else ../shared/bench or
# ../../shared/bench beside the checkout.
# Usage: scripts/bench-scene-load.sh [build folder] [rounds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-$root/build}
rounds=${2:-5}
bench="$build/benchmarks/SceneLoadBench"
[ -x "$bench" ] || { echo "no $bench: build the SceneLoadBench target" >&2; exit 1; }
if [ -n "${NORVA_SHARED_BENCH:-}" ]; then
  anchor="$NORVA_SHARED_BENCH/godot-anchor"
else
  anchor="$root/../shared/bench/godot-anchor"
  [ -d "$anchor" ] || anchor="$root/../../shared/bench/godot-anchor"
fi

godot=$(command -v godot3-server || true)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "$godot" ] && [ -d "$anchor" ]; then
  cp -r "$anchor/." "$work"
  (cd "$work" && ANCHOR_N=10000 "$godot" --path . -s make_scene.gd >/dev/null 2>&1)
else
  godot=
  echo "godot3-server or the shared anchor scene ($anchor) missing: engine figures only"
fi

median() { sort -g | awk '{v[NR]=$1} END {if (NR == 0) print "-"; else if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
counter() { grep -o "$1=[0-9.k]*" | head -1 | cut -d= -f2 | sed 's/k$/e3/' | awk '{printf "%g\n", $1}'; }

for ((i = 1; i <= rounds; ++i)); do
  out=$("$bench" --benchmark_filter='RecordRead|LoadAndClear/10000/|LoadGrowth' 2>/dev/null)
  echo "$out" | grep '^RecordRead' | counter read_ms >>"$work/read"
  echo "$out" | grep '^RecordRead' | counter memcpy_ms >>"$work/memcpy"
  echo "$out" | grep '^RecordRead' | counter 'read/memcpy' >>"$work/ratio"
  echo "$out" | grep '^LoadAndClear/10000/' | counter load_ms >>"$work/load10k"
  echo "$out" | grep '^LoadAndClear/10000/' | counter clear_ms >>"$work/clear10k"
  echo "$out" | grep '^LoadGrowth' | counter load10k_ms >>"$work/growth10k"
  echo "$out" | grep '^LoadGrowth' | counter load100k_ms >>"$work/growth100k"
  echo "$out" | grep '^LoadGrowth' | counter '100k/10k' >>"$work/growth"
  echo "$out" | grep '^LoadGrowth/1' | counter '100k/10k' >>"$work/parentgrowth" || true
  side=$("$bench" --benchmark_filter='ShapeSideBySide' 2>/dev/null || true)
  for c in flat_load_ms parent_load_ms load_ratio flat_clear_ms parent_clear_ms clear_ratio; do
    echo "$side" | grep '^ShapeSideBySide' | counter "$c" >>"$work/$c" || true
  done
  if [ -n "${DISPLAY:-}" ]; then
    NORVA_BENCH_GL=1 "$bench" --benchmark_filter='LoadAndClear/10000/' 2>/dev/null | grep '^LoadAndClear' | counter load_ms >>"$work/load10kgl" || true
  elif command -v xvfb-run >/dev/null; then
    NORVA_BENCH_GL=1 xvfb-run -a -s "-screen 0 640x480x24" "$bench" --benchmark_filter='LoadAndClear/10000/' 2>/dev/null |
      grep '^LoadAndClear' | counter load_ms >>"$work/load10kgl" || true
  fi
  first=$("$bench" --benchmark_filter='^FirstLoad' 2>/dev/null || true)
  for c in first_ms warm_ms first/warm first_faults; do
    echo "$first" | grep '^FirstLoad' | counter "$c" >>"$work/${c//\//_}" || true
  done
  if [ -n "$godot" ]; then
    (cd "$work" && ANCHOR_SCENE=res://big.scn "$godot" --path . -s load_scene.gd 2>/dev/null) |
      grep -o 'load+instance [^ ]* [0-9.]*' | awk '{print $3}' >>"$work/godot"
  fi
done

load10k=$(median <"$work/load10k")
load10kgl=$( [ -s "$work/load10kgl" ] && median <"$work/load10kgl" || echo -)
growth10k=$(median <"$work/growth10k"); growth100k=$(median <"$work/growth100k")
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $rounds rounds, medians"
echo "record read 10k:     $(median <"$work/read") ms, memcpy $(median <"$work/memcpy") ms, read/memcpy $(median <"$work/ratio")"
echo "load+instance 10k:   $load10k ms ($(awk -v a="$load10k" 'BEGIN {printf "%.2f", a / 10}') ms per 1000)"
echo "side by side (CPU):  10k $growth10k ms ($(awk -v a="$growth10k" 'BEGIN {printf "%.2f", a / 10}') ms per 1000), 100k $growth100k ms ($(awk -v a="$growth100k" 'BEGIN {printf "%.2f", a / 100}') ms per 1000), 100k/10k $(median <"$work/growth")"
echo "load+instance 10k:   $load10kgl ms on OpenGL"
echo "clear 10k:           $(median <"$work/clear10k") ms"
m() { [ -s "$work/$1" ] && median <"$work/$1" || echo -; }
echo "one parent 10k:      load $(m parent_load_ms) ms against $(m flat_load_ms) flat, $(m load_ratio)x; clear $(m parent_clear_ms) ms against $(m flat_clear_ms), $(m clear_ratio)x; 100k/10k $(m parentgrowth)"
first10k=$(m first_ms)
echo "first load 10k:      $first10k ms in a fresh process (one parent), warm $(m warm_ms) ms, first/warm $(m first_warm), $(m first_faults) page faults"
if [ -n "$godot" ]; then
  g=$(median <"$work/godot")
  echo "Godot 3.2 10k:       $g ms; engine/Godot $(awk -v a="$load10k" -v b="$g" 'BEGIN {printf "%.2f", a / b}') (no-op), $(awk -v a="$load10kgl" -v b="$g" 'BEGIN {if (a == "-") print "-"; else printf "%.2f", a / b}') (OpenGL), $(awk -v a="$first10k" -v b="$g" 'BEGIN {if (a == "-") print "-"; else printf "%.2f", a / b}') (first load)"
fi

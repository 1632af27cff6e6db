# Sourced by the Editor's bench scripts: the checks, a program folder of its
# own in a temporary folder ($work/bin, with $work/config for the application
# data and a copy of the project in $work/project), an Xvfb of its own at
# 1600 x 1000 (DISPLAY exported) and the clean-up at exit (the Editor in
# $editor, the server, the folder unless NORVA_BENCH_KEEP is set).
# Needs $root (the source tree), $build (the build folder) and $project set.
for file in NorvaEditor Player shadercRelease NorvaEngine.dll; do
  [ -e "$build/bin/$file" ] || { echo "no $build/bin/$file: build the EditorProgram, Player and shadercRelease targets" >&2; exit 1; }
done
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
editor=
cleanup() {
  [ -n "$editor" ] && kill "$editor" 2>/dev/null && wait "$editor" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  if [ -n "${NORVA_BENCH_KEEP:-}" ]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# The programs linked (else copied), the folders linked, the shader cache copied.
mkdir -p "$work/bin" "$work/config" "$work/project"
for file in NorvaEditor Player shadercRelease NorvaEngine.dll; do
  ln "$build/bin/$file" "$work/bin/$file" 2>/dev/null || cp -p "$build/bin/$file" "$work/bin/$file"
done
for folder in BuiltinResources Editor Mono; do
  ln -s "$(readlink -f "$build/bin/$folder")" "$work/bin/$folder"
done
if [ -d "$build/ShaderCache" ]; then cp -R "$build/ShaderCache" "$work/ShaderCache"; fi
cp -R "$project/." "$work/project/"

. "$root/scripts/bench-common.sh"
start_xvfb 1600x1000
export DISPLAY=$display

# Starts the Editor on the server with the extra environment given (NAME=value ...), its output in $1.
start_editor() {
  local out=$1
  shift
  (cd "$work" && exec env APPDATA="$work/config" ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 "$@" \
                      "$work/bin/NorvaEditor" /d >"$out" 2>&1) &
  editor=$!
}

# Waits until the file holds the text (at most 180 s) while the Editor runs.
wait_for() {
  local text=$1 file=$2
  for ((i = 0; i < 1800; ++i)); do
    grep -q "$text" "$file" 2>/dev/null && return 0
    kill -0 "$editor" 2>/dev/null || { echo "the Editor ended before \"$text\":" >&2; tail -20 "$work"/*.out >&2; exit 1; }
    sleep 0.1
  done
  echo "no \"$text\" after 180 s" >&2
  exit 1
}

# Ends the Editor started last.
stop_editor() {
  kill "$editor" 2>/dev/null
  wait "$editor" 2>/dev/null || true
  editor=
}

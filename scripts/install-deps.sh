#!/usr/bin/env bash
# Installs every Debian package the engine, its tools and its tests need.
# Idempotent: packages already present are skipped without touching apt.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # window, input, GL
  libsdl2-dev libepoxy-dev libegl-dev libgl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri mesa-utils
  xvfb xauth libx11-dev libxft-dev libxrandr-dev xdg-utils
  # UI
  libimgui-dev fonts-roboto-unhinted fonts-dejavu-core
  # shaders
  glslang-dev glslang-tools spirv-tools libspirv-cross-c-shared-dev spirv-cross
  # engine libraries
  libglm-dev libboost-dev libboost-filesystem-dev libboost-regex-dev libboost-iostreams-dev
  libboost-system-dev libssl-dev libzip-dev zlib1g-dev
  libfreeimage-dev libdeflate-dev libassimp-dev libmeshoptimizer-dev libbullet-dev librecast-dev
  libfreetype-dev libvorbis-dev libogg-dev libsndfile1-dev libmpg123-dev libopenal-dev libopenal1
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libcgal-dev libgmp-dev libmpfr-dev
  # lightmap baking: ray tracing and worker threads
  libembree-dev libtbb-dev
  # scripting
  mono-devel libmono-2.0-dev mono-mcs mono-xbuild
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev assimp-testmodels libpng-dev libjpeg-dev xclip libxml2-utils xdotool x11-utils
  # images of every pixel type made at test time, and their 8-bit readings
  imagemagick
  # a window manager for the Editor's X tests that need one (focus given to new windows and on a click)
  openbox
  # fonts dropped on texts in the inspector tests
  fonts-freefont-otf
  # audio test clips and real sound data
  ffmpeg alsa-utils sound-theme-freedesktop
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

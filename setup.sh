#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for Korvane and builds it into build/.
# Safe to run again: each step is skipped when its work is already done.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config git ca-certificates
  libsdl2-dev libepoxy-dev libglm-dev libfreetype-dev libharfbuzz-dev libpng-dev libstb-dev
  nlohmann-json3-dev libtinygltf-dev libbullet-dev libpolyclipping-dev libbrotli-dev
  libgtest-dev libgmock-dev libbenchmark-dev librsvg2-dev clang-format
  libgl1-mesa-dri libegl1 libegl-mesa0 libgles2 mesa-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

./tools/install_fonts.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel

# The default district bundle is generated from the map data (never committed): again when
# it is missing or older than the generator or the map data.
BUNDLE=assets/districts/douala_b
MAP_DATA=data/douala
if [ ! -f "$BUNDLE/manifest.json" ] || [ build/korvane_bundlegen -nt "$BUNDLE/manifest.json" ] ||
   [ -n "$(find "$MAP_DATA" -type f -newer "$BUNDLE/manifest.json" 2>/dev/null)" ]; then
  ./build/korvane_bundlegen --map-data="$MAP_DATA" --out="$BUNDLE"
fi
# The sound files are synthesised by tools/audiogen (never committed): again when they are
# missing or older than the generator.
AUDIO=assets/audio
if [ ! -f "$AUDIO/ui/ui_phone.wav" ] || [ build/korvane_audiogen -nt "$AUDIO/ui/ui_phone.wav" ]; then
  ./build/korvane_audiogen --out="$AUDIO"
fi
# The model set is built by tools/modelgen (never committed): again when it is missing or
# older than the generator.
MODELS=assets/models
if [ ! -f "$MODELS/car_player.glb" ] || [ build/korvane_modelgen -nt "$MODELS/car_player.glb" ]; then
  ./build/korvane_modelgen --out="$MODELS"
fi
echo "setup: done; play with ./build/korvane"

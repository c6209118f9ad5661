#!/usr/bin/env bash
# Runs every test. On a fresh clone it sets the machine up first.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -f build/build.ninja ] || [ ! -s assets/fonts/OFL.txt ]; then
  ./setup.sh
fi
cmake --build build --parallel
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
cd build
ctest --output-on-failure --parallel "$(nproc)" "$@"

#!/usr/bin/env bash
# Runs every test. On a fresh clone it sets the machine up first.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -f build/build.ninja ] || [ ! -s assets/fonts/OFL.txt ] || [ ! -f assets/districts/douala_b/manifest.json ] ||
   [ ! -f assets/audio/ui/ui_phone.wav ] || [ ! -f assets/models/car_player.glb ]; then
  ./setup.sh
fi
# The layout of the code first: it is cheap and names the files to mend.
./tools/check_format.sh
cmake --build build --parallel
# The sound files again when their generator changed.
if [ build/korvane_audiogen -nt assets/audio/ui/ui_phone.wav ]; then
  ./build/korvane_audiogen --out=assets/audio >/dev/null
fi
# The model set again when its generator changed.
if [ build/korvane_modelgen -nt assets/models/car_player.glb ]; then
  ./build/korvane_modelgen --out=assets/models >/dev/null
fi
# The district bundle again when its generator or the map data changed.
if [ build/korvane_bundlegen -nt assets/districts/douala_b/manifest.json ] ||
   [ -n "$(find data/douala -newer assets/districts/douala_b/manifest.json -print -quit)" ]; then
  ./build/korvane_bundlegen --map-data=data/douala --out=assets/districts/douala_b >/dev/null
fi
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# The worker-thread offers, once more under ThreadSanitizer (a build folder of its own).
./tools/tsan_worker_tests.sh
cd build
ctest --output-on-failure --parallel "$(nproc)" "$@"

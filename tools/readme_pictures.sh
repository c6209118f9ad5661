#!/usr/bin/env bash
# Remakes the pictures the README shows. The district story and modes captures run at
# 1280x720 on the software rasteriser into docs/screens/readme (git-ignored); the chosen
# pictures are then scaled down to 960 px wide JPEG files in docs/images by korvane_shrink.
# Run it from a built tree (./setup.sh); it takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
cmake --build build --target korvane korvane_shrink >/dev/null

# The story at a fixed frame rate, eight ticks of game time a frame, so that the cards count
# the same time as the session; the modes in real time, where the game steps up to four times
# faster than the software rasteriser draws. Both then stay well inside their wall-clock limits.
capture() {
  local scenario=$1
  shift
  SCREENSHOT_DIR=readme SCREENSHOT_DISTRICT=douala_b SCREENSHOT_SCENARIO="$scenario" \
    ./build/korvane --capture --resolution=1280x720 --settings=none "$@" | grep -E '^CAPTURE_(OK|FAIL)'
}
capture story --fixed-fps=60 --time-scale=8
capture modes --time-scale=4

shrink() { ./build/korvane_shrink "docs/screens/readme/$1.png" "docs/images/$2.jpg" --width=960 --quality=82; }
shrink district-menu menu_douala
shrink district-offer ride_offer
shrink district-result ride_result
shrink modes-city-map-free city_map

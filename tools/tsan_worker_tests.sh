#!/usr/bin/env bash
# Builds the tests of the worker-thread offers and chunk roads with ThreadSanitizer in a build
# folder of their own (default build-tsan) and runs them; a reported race fails the run.
# About a minute on a fresh folder with a dozen cores, seconds afterwards.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-tsan}"
cmake -S "$root" -B "$build" -G Ninja -DKORVANE_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" test_engine_core test_session test_world_district
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export KORVANE_SOURCE_DIR="$root"
export TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}"
"$build/test_engine_core" --gtest_filter='WorkerPool.*'
"$build/test_session" --gtest_filter='DistrictOffers.*:DistrictSession.*'
"$build/test_world_district" --gtest_filter='RoadPrefetch.*:DistrictPrefetch*'

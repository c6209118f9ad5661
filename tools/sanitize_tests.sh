#!/usr/bin/env bash
# Runs the whole test suite under a sanitizer, in a build folder of its own:
#   tools/sanitize_tests.sh asan [ctest arguments...]   AddressSanitizer + LeakSanitizer + UBSan (build-asan)
#   tools/sanitize_tests.sh tsan [ctest arguments...]   ThreadSanitizer (build-tsan-all)
# The suppression files under tests/sanitizers/ hide what Mesa's software rasteriser leaks
# and races on its own threads, so that every report left is about our code. A report fails
# its test. Too slow for every ./test.sh (a full build each, and several minutes of tests);
# test.sh keeps its ThreadSanitizer pass over the worker-thread tests (tools/tsan_worker_tests.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-}"
shift || true
supp="$root/tests/sanitizers"
# SDL loads and unloads Mesa's driver with each window: loaded from the start, it stays mapped
# to the end, so that its leaks and threads are named (and suppressed) rather than reported
# from an "<unknown module>" or a suppressed library that was unloaded.
dri="$(pkg-config --variable=dridriverdir dri 2>/dev/null || true)"
dri="${dri:-/usr/lib/$(gcc -print-multiarch)/dri}/swrast_dri.so"
if [ -f "$dri" ]; then export LD_PRELOAD="$dri${LD_PRELOAD:+:$LD_PRELOAD}"; fi
case "$kind" in
  asan)
    build="$root/build-asan"
    cmake -S "$root" -B "$build" -G Ninja -DKORVANE_ASAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    export ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0:halt_on_error=1:${ASAN_OPTIONS:-}"
    export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
    ;;
  tsan)
    build="$root/build-tsan-all"
    cmake -S "$root" -B "$build" -G Ninja -DKORVANE_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    export TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}"
    ;;
  *)
    echo "usage: tools/sanitize_tests.sh asan|tsan [ctest arguments...]" >&2
    exit 2
    ;;
esac
cmake --build "$build" --parallel "${KORVANE_JOBS:-6}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export KORVANE_SOURCE_DIR="$root"
cd "$build"
ctest --output-on-failure --parallel "${KORVANE_JOBS:-6}" "$@"

#!/bin/sh
# The whole interface screen contract on the software rasteriser at one size: prints the real
# seconds it took, the captures saved and the machine's load when it began and ended (the
# machine may be shared: the figure only means something beside the load). Goal at
# 1280x720: under 120 s.
#   bench/ui_screens.sh [korvane program] [size] [more switches...]
# The program defaults to build/korvane next to this folder, the size to 1280x720;
# UI_SCREENS_ONLY and UI_SCREENS_IDS, if set, are passed on. The pictures go to
# docs/screens/bench_ui/<size>.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/korvane}
size=${2:-1280x720}
[ $# -ge 2 ] && shift 2 || shift $#
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy UI_SCREENS_DIR=bench_ui
out=$(mktemp)
trap 'rm -f "$out"' EXIT
load_before=$(cut -d' ' -f1 /proc/loadavg)
start=$(date +%s.%N)
set +e
"$program" --ui-screens --fixed-fps=30 --resolution="$size" --settings=none "$@" >"$out" 2>/dev/null
code=$?
set -e
end=$(date +%s.%N)
load_after=$(cut -d' ' -f1 /proc/loadavg)
shots=$(grep -c '^UI_SCREEN ' "$out" || true)
awk -v s="$size" -v a="$start" -v b="$end" -v c="$code" -v n="$shots" -v l0="$load_before" -v l1="$load_after" \
  -v cpus="$(nproc)" 'BEGIN{
  printf "ui_screens size=%s exit=%d captures=%d real_s=%.1f load_before=%s load_after=%s cpus=%s\n", s, c, n, b-a, l0, l1, cpus}'
grep -E '^UI_SCREENS_(OK|FAIL|NOTE)' "$out" || true

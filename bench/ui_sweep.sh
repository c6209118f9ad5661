#!/bin/sh
# The whole interface sweep on the software rasteriser at a fixed 60 frames per second: prints
# its SWEEP lines, the exit code and the real seconds it took (goal: under 300 s).
#   bench/ui_sweep.sh [korvane program] [resolution]
# The program defaults to build/korvane next to this folder, the resolution to 1280x720.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/korvane}
resolution=${2:-1280x720}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
out=$(mktemp)
trap 'rm -f "$out"' EXIT
start=$(date +%s.%N)
set +e
"$program" --ui-sweep --fixed-fps=60 --resolution="$resolution" --settings=none >"$out" 2>/dev/null
code=$?
set -e
end=$(date +%s.%N)
grep '^SWEEP' "$out" || true
awk -v a="$start" -v b="$end" -v c="$code" -v r="$resolution" 'BEGIN{
  printf "ui_sweep resolution=%s exit=%d real_s=%.1f goal_s=300\n", r, c, b-a}'

#!/bin/sh
# Whole autopilot shift on the grid town, headless at a fixed 60 frames per second: prints
# the real seconds it took and the ratio game seconds / real seconds.
#   bench/autopilot_shift.sh [korvane program] [shift seconds]
# The program defaults to build/korvane next to this folder, the shift to 180 s.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/korvane}
shift_s=${2:-180}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
out=$(mktemp)
trap 'rm -f "$out"' EXIT
start=$(date +%s.%N)
set +e
"$program" --headless --fixed-fps=60 --autopilot --district=grid --shift-seconds="$shift_s" >"$out" 2>/dev/null
code=$?
set -e
end=$(date +%s.%N)
rides=$(grep -c '^RIDE ' "$out" || true)
# Game time: the shift, or the last ride's finish when it ran into overtime.
game_s=$(awk -v s="$shift_s" '/^RIDE /{for(i=1;i<=NF;i++) if($i ~ /^t=/){t=substr($i,3)+0; if(t>s) s=t}} END{print s}' "$out")
awk -v a="$start" -v b="$end" -v g="$game_s" -v c="$code" -v r="$rides" 'BEGIN{
  real=b-a; printf "autopilot_shift exit=%d rides=%d game_s=%.1f real_s=%.3f game_per_real=%.1f\n", c, r, g, real, (real>0? g/real : 0)}'
grep '^SMOKE_' "$out" || true

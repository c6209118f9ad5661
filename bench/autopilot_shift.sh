#!/bin/sh
# Whole autopilot shift, headless at a fixed 60 frames per second: prints the real seconds it
# took and the ratio game seconds / real seconds (goal: at least 60).
#   bench/autopilot_shift.sh [korvane program] [shift seconds] [district]
# The program defaults to build/korvane next to this folder, the shift to 180 s, the district
# to the game's default, douala_b ("grid" for the grid town).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/korvane}
shift_s=${2:-180}
district=${3:-douala_b}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
out=$(mktemp)
trap 'rm -f "$out"' EXIT
start=$(date +%s.%N)
set +e
"$program" --headless --fixed-fps=60 --autopilot --district="$district" --shift-seconds="$shift_s" >"$out" 2>/dev/null
code=$?
set -e
end=$(date +%s.%N)
rides=$(grep -c '^RIDE ' "$out" || true)
# Game time: the shift, or the last ride's finish when it ran into overtime.
game_s=$(awk -v s="$shift_s" '/^RIDE /{for(i=1;i<=NF;i++) if($i ~ /^t=/){t=substr($i,3)+0; if(t>s) s=t}} END{print s}' "$out")
awk -v d="$district" -v a="$start" -v b="$end" -v g="$game_s" -v c="$code" -v r="$rides" 'BEGIN{
  real=b-a; printf "autopilot_shift district=%s exit=%d rides=%d game_s=%.1f real_s=%.3f game_per_real=%.1f\n", d, c, r, g, real, (real>0? g/real : 0)}'
grep '^SMOKE_' "$out" || true

#!/bin/sh
# Memory growth of a long soak run: a headless autopilot free drive of the default tour
# (Bonabéri to the stadium and back) for N seconds of game time at a fixed 60 frames per
# second. Prints the samples' first and last memory, the run's SOAK_RESULT and the real time
# it took (goal: growth under 1 % over 1800 s).
#   bench/soak_memory.sh [korvane program] [seconds] [district]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/korvane}
seconds=${2:-1800}
district=${3:-douala_b}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
out=$(mktemp)
trap 'rm -f "$out"' EXIT
start=$(date +%s.%N)
set +e
"$program" --headless --fixed-fps=60 --autopilot --mode=free --district="$district" --soak="$seconds" >"$out" 2>/dev/null
code=$?
set -e
end=$(date +%s.%N)
grep -E '^SOAK t=' "$out" | awk 'NR==1{print "first: " $0} {last=$0} END{print "last:  " last}'
grep -E '^SOAK_(LEG|RESULT|FAIL)' "$out" || true
awk -v a="$start" -v b="$end" -v c="$code" -v s="$seconds" 'BEGIN{
  printf "soak_memory exit=%d game_s=%d real_s=%.1f\n", c, s, b-a}'

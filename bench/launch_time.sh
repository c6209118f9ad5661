#!/bin/sh
# Launch to the first drawn frame: starts the game RUNS times at 1280x720 on the software
# rasteriser with --launch-time --quit-after=1 and prints, for each run, the game's own figure
# (milliseconds from the program's start to the end of its first drawn frame, the LAUNCH line,
# with the processor time of the main thread and of all threads by then, which a loaded machine
# blurs less) and the whole process's wall time (its exit included), then the median of each
# and the machine's load (the machine may be shared: a figure only means something beside the
# load). A build whose LAUNCH line has no processor times prints "nan" for them.
# Goal for the main menu over the douala_b street: under 250 ms.
#   bench/launch_time.sh [korvane program] [runs] [more switches...]
# The program defaults to build/korvane next to this folder, the runs to 5; without switches
# the game opens as a player starts it (the main menu over the live douala_b street);
# "--district=douala_b --mode=shift" times the start of a shift instead.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/korvane}
runs=${2:-5}
[ $# -ge 2 ] && shift 2 || shift $#
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
out=$(mktemp)
figures=$(mktemp)
trap 'rm -f "$out" "$figures"' EXIT
load_before=$(cut -d' ' -f1 /proc/loadavg)
i=0
while [ "$i" -lt "$runs" ]; do
  start=$(date +%s.%N)
  set +e
  "$program" --launch-time --quit-after=1 --settings=none --resolution=1280x720 "$@" >"$out" 2>/dev/null
  code=$?
  set -e
  end=$(date +%s.%N)
  first=$(sed -n 's/^LAUNCH first_frame_ms=\([0-9.]*\).*/\1/p' "$out" | head -n 1)
  main_cpu=$(sed -n 's/^LAUNCH .* main_cpu_ms=\([0-9.]*\).*/\1/p' "$out" | head -n 1)
  cpu=$(sed -n 's/^LAUNCH .* cpu_ms=\([0-9.]*\).*/\1/p' "$out" | head -n 1)
  awk -v a="$start" -v b="$end" -v f="${first:-nan}" -v m="${main_cpu:-nan}" -v u="${cpu:-nan}" -v c="$code" \
    -v i="$i" 'BEGIN{
    printf "launch run=%d exit=%d first_frame_ms=%s main_cpu_ms=%s cpu_ms=%s process_ms=%.1f\n", i, c, f, m, u,
      (b-a)*1000}' | tee -a "$figures"
  i=$((i + 1))
done
load_after=$(cut -d' ' -f1 /proc/loadavg)
median() { # the median of column $1 (name=value) of the runs
  sed -n "s/.* $1=\([0-9.a-z]*\).*/\1/p" "$figures" | sort -g | awk '{v[NR]=$1} END{
    if (NR == 0) print "nan"; else if (NR % 2) print v[(NR+1)/2]; else printf "%.1f\n", (v[NR/2]+v[NR/2+1])/2}'
}
echo "launch_time runs=$runs first_frame_ms_median=$(median first_frame_ms)" \
  "main_cpu_ms_median=$(median main_cpu_ms) cpu_ms_median=$(median cpu_ms)" \
  "process_ms_median=$(median process_ms) load_before=$load_before load_after=$load_after cpus=$(nproc)"

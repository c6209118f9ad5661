#!/bin/sh
# Rewrites the small reference pictures of the interface screen contract
# (tests/data/ui_screens/<size>) from a fresh run at both sizes the tests check: 1280x720 and,
# with the phone profile, 2400x1080. Run it after a change that alters a screen, look at the
# pictures, and commit them with the change. UI_SCREENS_ONLY and UI_SCREENS_IDS, if set, are
# passed on, and then the references of the screens left out are kept.
#   tools/update_screen_refs.sh [build folder]
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy UI_SCREENS_DIR=refs_run
keep=
[ -n "${UI_SCREENS_ONLY:-}${UI_SCREENS_IDS:-}" ] && keep=--keep-others
# The phone run names its quality, which the phone profile would step down on a slow machine.
for run in "1280x720" "2400x1080 --profile=phone --quality=mobile"; do
  size=${run%% *}
  extra=${run#"$size"}
  rm -rf "docs/screens/refs_run/$size"
  # shellcheck disable=SC2086
  "$build/korvane" --ui-screens --fixed-fps=30 --resolution="$size" --settings=none $extra | grep '^UI_SCREENS_'
  # shellcheck disable=SC2086
  "$build/korvane_screen_refs" update "docs/screens/refs_run/$size" "tests/data/ui_screens/$size" $keep
done

#!/usr/bin/env bash
# Pictures of the start menu, a stage, the road and the shoot-out of level 1 at a phone's
# and a tall phone's shape, played by the autopilot offscreen: for looking at, not for
# committing. Usage: tools/screenshots.sh [OUT_DIR] [BUILD_DIR]
set -euo pipefail
out=${1:-/tmp/tallysnake-shots}
build=${2:-build/release}
mkdir -p "$out"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
shot() {  # name size frames [extra args...]; $prefs, when set, is the store to start from
  local name=$1 size=$2 frames=$3
  shift 3
  local data
  data=$(mktemp -d)
  if [ -n "${prefs:-}" ]; then echo "$prefs" > "$data/prefs.json"; fi
  "$build/tallysnake" --screen "$size" --seed 1 --data-dir "$data" --frames "$frames" \
    --screenshot "$out/$name-$size.png" "$@" >/dev/null 2>&1 || echo "screenshots: $name at $size failed" >&2
  rm -rf "$data"
  echo "$out/$name-$size.png"
}
# The shop opened by a tap on its button (top right, 24+115 and 40+46 canvas units in, on
# a 1080-wide canvas), with a balance and one look bought and worn.
shop_record() {  # width height -> a record file
  local w=$1 h=$2 file
  file=$(mktemp)
  local s
  s=$(awk -v w="$w" -v h="$h" 'BEGIN { s = w / 1080; if (h / 1920 < s) s = h / 1920; print s }')
  local x y
  x=$(awk -v w="$w" -v s="$s" 'BEGIN { printf "%d", w - 139 * s }')
  y=$(awk -v s="$s" 'BEGIN { printf "%d", 86 * s }')
  printf 'tallysnake-input 2\nseed 1\nscreen %s %s\nfps 60\nframes 40\nscene StartMenuScene\n10 down %s %s\n11 up %s %s\n' \
    "$w" "$h" "$x" "$y" "$x" "$y" > "$file"
  echo "$file"
}
for size in 540x960 1080x2400; do
  shot menu "$size" 90 --scene StartMenuScene
  record=$(shop_record "${size%x*}" "${size#*x}")
  prefs='{"Diamond": 130, "LooksOwned": 3, "LookChosen": 1}' shot shop "$size" 40 --replay "$record"
  rm -f "$record"
  prefs='{"Diamond": 130, "LooksOwned": 3, "LookChosen": 1}' shot stage-gold "$size" 420 --bot
  shot stage "$size" 420 --bot
  shot road "$size" 1200 --bot
  shot shootout "$size" 1650 --bot
done

#!/usr/bin/env bash
# Pictures of the start menu, the shop, a stage, the road and the shoot-out of level 1, the
# restart question and the fail panel, at a phone's and a tall phone's shape, played by the
# autopilot (or a short record) offscreen: for looking at, not for committing.
# Usage: tools/screenshots.sh [OUT_DIR] [BUILD_DIR]
# SIZES="1536x2048 1920x1080" and INSETS=T,R,B,L (safe-area insets in pixels) take other
# shapes; the file names then carry the insets.
set -euo pipefail
out=${1:-/tmp/tallysnake-shots}
build=${2:-build/release}
mkdir -p "$out"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
insets=${INSETS:-}
suffix=${insets:+-insets-${insets//,/-}}
shot() {  # name size frames [extra args...]; $prefs, when set, is the store to start from
  local name=$1 size=$2 frames=$3
  shift 3
  local data
  data=$(mktemp -d)
  if [ -n "${prefs:-}" ]; then echo "$prefs" > "$data/prefs.json"; fi
  "$build/tallysnake" --screen "$size" --seed 1 --data-dir "$data" --frames "$frames" ${insets:+--insets "$insets"} \
    --screenshot "$out/$name-$size$suffix.png" "$@" >/dev/null 2>&1 || echo "screenshots: $name at $size failed" >&2
  rm -rf "$data"
  echo "$out/$name-$size$suffix.png"
}
# A level's HUD canvas: pixels per canvas unit (the safe area's height over 1920) and its
# column (the safe area's width, at most 1080 units, centred): "scale left top width".
hud_canvas() {  # width height
  awk -v w="$1" -v h="$2" -v insets="${insets:-0,0,0,0}" 'BEGIN {
    split(insets, i, ","); sw = w - i[2] - i[4]; sh = h - i[1] - i[3]; s = sh / 1920
    cw = sw < 1080 * s ? sw : 1080 * s
    printf "%f %f %f %f", s, i[4] + (sw - cw) / 2, i[1], cw }'
}
# A tap on the HUD's restart button (100 units wide, 136 in from the right and 140 down)
# two seconds into level 1: the question it asks.
restart_record() {  # width height -> a record file
  local w=$1 h=$2 file x y
  file=$(mktemp)
  read -r x y < <(hud_canvas "$w" "$h" | awk '{ printf "%d %d", $2 + $4 - 186 * $1, $3 + 190 * $1 }')
  printf 'tallysnake-input 2\nseed 1\nscreen %s %s\nfps 60\nframes 160\nscene Main\n120 down %s %s\n121 up %s %s\n' \
    "$w" "$h" "$x" "$y" "$x" "$y" > "$file"
  echo "$file"
}
# Level 3 steered straight ahead into the 16 in the snake's path: the fail panel names it.
fail_record() {  # width height -> a record file
  local w=$1 h=$2 file
  file=$(mktemp)
  awk -v w="$w" -v h="$h" 'BEGIN {
    printf "tallysnake-input 2\nseed 1\nscreen %d %d\nfps 60\nframes 480\nscene Main\n", w, h
    x = w / 2; y = h * 0.83
    printf "30 down %d %d\n32 move %d %d\n300 up %d %d\n", x, y, x - w / 135, y - w / 5.4, x - w / 135, y - w / 5.4 }' > "$file"
  echo "$file"
}
# The shop opened by a tap on its button (top right, 24+115 and 40+46 canvas units in, on
# the start menu's 1080-wide canvas, fitted into the safe area and centred on a wide
# screen), with a balance and one look bought and worn.
shop_record() {  # width height -> a record file
  local w=$1 h=$2 file x y
  file=$(mktemp)
  read -r x y < <(awk -v w="$w" -v h="$h" -v insets="${insets:-0,0,0,0}" 'BEGIN {
    split(insets, i, ","); sw = w - i[2] - i[4]; sh = h - i[1] - i[3]
    s = sw / 1080; if (sh / 1920 < s) s = sh / 1920
    x0 = i[4] + (sw - 1080 * s) / 2
    printf "%d %d", x0 + 1080 * s - 139 * s, i[1] + 86 * s }')
  printf 'tallysnake-input 2\nseed 1\nscreen %s %s\nfps 60\nframes 40\nscene StartMenuScene\n10 down %s %s\n11 up %s %s\n' \
    "$w" "$h" "$x" "$y" "$x" "$y" > "$file"
  echo "$file"
}
for size in ${SIZES:-540x960 1080x2400}; do
  shot menu "$size" 90 --scene StartMenuScene
  record=$(shop_record "${size%x*}" "${size#*x}")
  prefs='{"Diamond": 130, "LooksOwned": 3, "LookChosen": 1}' shot shop "$size" 40 --replay "$record"
  rm -f "$record"
  prefs='{"Diamond": 130, "LooksOwned": 3, "LookChosen": 1}' shot stage-gold "$size" 420 --bot
  shot stage "$size" 420 --bot
  shot road "$size" 1200 --bot
  shot shootout "$size" 1650 --bot
  record=$(restart_record "${size%x*}" "${size#*x}")
  shot restart "$size" 160 --replay "$record"
  rm -f "$record"
  record=$(fail_record "${size%x*}" "${size#*x}")
  prefs='{"Level": 3, "MaxLevelReached": 3}' shot fail "$size" 480 --replay "$record"
  rm -f "$record"
done

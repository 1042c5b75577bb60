#!/usr/bin/env bash
# Pictures of the start menu, a stage, the road and the shoot-out of level 1 at a phone's
# and a tall phone's shape, played by the autopilot offscreen: for looking at, not for
# committing. Usage: tools/screenshots.sh [OUT_DIR] [BUILD_DIR]
set -euo pipefail
out=${1:-/tmp/tallysnake-shots}
build=${2:-build/release}
mkdir -p "$out"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
shot() {  # name size frames [extra args...]
  local name=$1 size=$2 frames=$3
  shift 3
  local data
  data=$(mktemp -d)
  "$build/tallysnake" --screen "$size" --seed 1 --data-dir "$data" --frames "$frames" \
    --screenshot "$out/$name-$size.png" "$@" >/dev/null 2>&1 || echo "screenshots: $name at $size failed" >&2
  rm -rf "$data"
  echo "$out/$name-$size.png"
}
for size in 540x960 1080x2400; do
  shot menu "$size" 90 --scene StartMenuScene
  shot stage "$size" 420 --bot
  shot road "$size" 1200 --bot
  shot shootout "$size" 1650 --bot
done

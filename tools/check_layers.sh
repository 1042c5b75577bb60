#!/bin/sh
# Keeps the engine's layering honest: fails when a folder of src/platform includes a folder
# it may not. From the bottom: base; core; files, motion and services beside each other;
# ui (widgets animate through tweens); render (draws canvases too); engine; sdl.
# Usage: check_layers.sh [SRC_DIR]   (default: src beside this script)
src=${1:-$(dirname "$0")/../src}
allowed() {
  case $1 in
    base) echo "" ;;
    core) echo "base" ;;
    files|motion|services) echo "base core" ;;
    ui) echo "base core motion" ;;
    render) echo "base core motion ui" ;;
    engine) echo "base core files motion services ui render" ;;
    sdl) echo "base core files motion services ui render engine" ;;
    *) echo "?" ;;
  esac
}
found=0
for dir in "$src"/platform/*/; do
  folder=$(basename "$dir")
  may=$(allowed "$folder")
  if [ "$may" = "?" ]; then
    echo "platform/$folder/: a folder the layering does not know; add it to $0"
    found=1
    continue
  fi
  for file in "$dir"*.h "$dir"*.cpp; do
    [ -f "$file" ] || continue
    # "platform/<folder>/..." include lines, as "line:folder"
    for hit in $(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/' "$file" |
                 sed 's@^\([0-9]*\):.*"platform/\([^/"]*\)/.*@\1:\2@'); do
      target=${hit#*:}
      [ "$target" = "$folder" ] && continue
      case " $may " in *" $target "*) continue ;; esac
      echo "${file#"$src"/}:${hit%%:*}: $folder/ may not include $target/ (it may include: ${may:-nothing of ours})"
      found=1
    done
  done
done
exit $found

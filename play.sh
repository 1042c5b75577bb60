#!/usr/bin/env bash
# Build and play: ./play.sh [game options]   (see README.md for the command line)
#                 ./play.sh --web [--port N]  the browser build, served on http://127.0.0.1:8765/
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  shift
  tools/web.sh build
  exec tools/web.sh serve "$@"
fi
. tools/deps.sh
tally_install_packages $TALLY_PLAY_PACKAGES

cmake --preset release >/dev/null
cmake --build --preset release -j "$(tally_jobs)" --target tallysnake
exec ./build/release/tallysnake "$@"

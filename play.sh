#!/usr/bin/env bash
# Build and play: ./play.sh [game options]   (see README.md for the command line)
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
tally_install_packages $TALLY_PLAY_PACKAGES

cmake --preset release >/dev/null
cmake --build --preset release -j "$(tally_jobs)" --target tallysnake
exec ./build/release/tallysnake "$@"

#!/usr/bin/env bash
# Builds the release preset and runs the soak: ./tools/soak.sh [--levels 10000] [--every 1000] [--seed 1]
# Prints, every 1,000 levels, the engine's objects, components, tweens and waiting routines
# at a level start, the resident memory and the processor time per 1,000 levels.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
tally_install_packages $TALLY_PLAY_PACKAGES
cmake --preset release >/dev/null
cmake --build --preset release -j "$(tally_jobs)" --target tallysnake-soak >/dev/null
exec ./build/release/tallysnake-soak "$@"

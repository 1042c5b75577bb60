#!/usr/bin/env bash
# Build and run every test: ./test.sh [release|debug|asan]   (default: release)
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
tally_install_packages $TALLY_TEST_PACKAGES
tally_offer_packages $TALLY_BENCH_PACKAGES

preset="${1:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(tally_jobs)"
ctest --preset "$preset" -j "$(tally_jobs)"

#!/usr/bin/env bash
# Build and run every test: ./test.sh [release|debug|asan]   (default: release)
#                           ./test.sh web   the browser build and its tests in headless chromium
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "web" ]; then
  exec tools/web.sh test
fi
. tools/deps.sh
tally_install_packages $TALLY_TEST_PACKAGES
tally_offer_packages $TALLY_BENCH_PACKAGES

preset="${1:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(tally_jobs)"
ctest --preset "$preset" -j "$(tally_jobs)"

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a few seconds from its
# seeds, so that they keep compiling and a shallow fault shows in CI. Long runs are made
# by hand (see fuzz/fuzz.cmake). Usage: tools/fuzz_smoke.sh [SECONDS_EACH]   (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
tally_install_packages $TALLY_TEST_PACKAGES

seconds="${1:-3}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(tally_jobs)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  # A failing input is kept beside the binaries (build/fuzz/<name>-crash-...), not in the checkout.
  options=(-max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="build/fuzz/$name-")
  [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
  # New inputs go to the first folder, a scratch one: the seeds stay as they are.
  mkdir -p "$work/$name"
  if ! build/fuzz/"fuzz_$name" "${options[@]}" "$work/$name" "fuzz/corpus/$name" >"$work/$name.log" 2>&1; then
    tail -n 60 "$work/$name.log" >&2
    echo "fuzz_$name: failed within $seconds s (the input is named above)" >&2
    exit 1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || true)
  echo "fuzz_$name: ${runs:-?} runs in $seconds s, no fault"
done

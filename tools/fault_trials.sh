#!/usr/bin/env bash
# Fault injection on the files a game run writes: a recorded run with two wins, a fail and
# a restart is played once to count the write, fsync and rename calls on the data folder,
# then once per call and errno (ENOSPC, EIO) with that one call failing. After each run:
# the game exited normally; prefs.json reads whole with whole-number values; no value
# went back past the start or beyond the run's end; a failed save of the progress was
# logged; no temp file or set-aside copy was left. Then the same for `tallysnake-data set`
# on data.dt: either refused (exit 1, old file) or saved (exit 0, a warning if only the
# folder sync failed). Not part of ./test.sh (a minute or two).
#   tools/fault_trials.sh [BUILD_DIR] [WORK_DIR]
# Also runs kill trials when KILL_TRIALS=N is set (N per file, see tally_save_stress).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build/release}
work=${2:-$(mktemp -d /tmp/tally-faults-XXXXXX)}
game=$build/tallysnake
record=$src/tests/data/flow_two_wins_one_restart.txt
mkdir -p "$work"
cc -shared -fPIC -O2 -o "$work/fault_shim.so" "$src/tools/fault_shim.c" -ldl

# The state every run starts from: progress of an earlier session.
start='{"Diamond": 40, "LastLevelDigit": 2, "Level": 1, "MaxLevelReached": 1}'
run() {  # run DIR [env...]: one game run with the shim, its stderr to DIR.log
  local dir=$1
  shift
  rm -rf "$dir"
  mkdir -p "$dir"
  printf '%s\n' "$start" >"$dir/prefs.json"
  env "$@" FAULT_DIR="$dir" LD_PRELOAD="$work/fault_shim.so" SDL_AUDIODRIVER=dummy \
    "$game" --headless --frames 360 --replay "$record" --data-dir "$dir" >/dev/null 2>"$dir.log"
}

run "$work/count" FAULT_REPORT="$work/counts.txt"
read -r _ writes _ fsyncs _ renames <"$work/counts.txt"
final=$(cat "$work/count/prefs.json")
echo "a clean run: $writes writes, $fsyncs fsyncs, $renames renames on the data folder; ends with $(echo $final)"

cases=0 bad=0 reported=0 behind=0
check() {  # check DIR CASE
  python3 - "$1" "$2" "$start" "$final" <<'PY'
import json, os, sys
d, case, start, final = sys.argv[1], sys.argv[2], json.loads(sys.argv[3]), json.loads(sys.argv[4])
problems = []
try:
    now = json.load(open(os.path.join(d, "prefs.json")))
except Exception as e:
    print(f"{case}: prefs.json unreadable: {e}"); sys.exit(1)
for k, v in now.items():
    if type(v) is not int: problems.append(f"{k} is {v!r}")
for k in ("Level", "MaxLevelReached"):
    if not (start[k] <= now.get(k, 0) <= final[k]): problems.append(f"{k} = {now.get(k)} outside {start[k]}..{final[k]}")
if now.get("Diamond") != 40: problems.append(f"Diamond = {now.get('Diamond')}")
left = [n for n in os.listdir(d) if ".tmp" in n or ".corrupt" in n]
if left: problems.append(f"left behind: {left}")
if problems: print(f"{case}: " + "; ".join(problems)); sys.exit(1)
sys.exit(2 if now != final else 0)
PY
}
for call in write fsync rename; do
  case $call in write) n=$writes ;; fsync) n=$fsyncs ;; rename) n=$renames ;; esac
  for ((i = 1; i <= n; i++)); do
    for errno in 28 5; do
      cases=$((cases + 1))
      dir="$work/$call-$i-$errno"
      if ! run "$dir" FAULT_CALL=$call FAULT_AT=$i FAULT_ERRNO=$errno; then
        echo "$call #$i errno $errno: the game failed: $(tail -2 "$dir.log")"
        bad=$((bad + 1))
        continue
      fi
      set +e
      check "$dir" "$call #$i errno $errno"
      status=$?
      set -e
      [ $status -eq 1 ] && bad=$((bad + 1))
      [ $status -eq 2 ] && behind=$((behind + 1))
      hit=$(grep -o 'fault_shim: .* on [^ ]*' "$dir.log" | head -1 || true)
      if [[ $hit == *prefs.json* ]]; then
        if grep -q "Preferences could not be written\|Preferences: .*could not be synced" "$dir.log"; then
          reported=$((reported + 1))
        else
          echo "$call #$i errno $errno: a failed save of prefs.json was not reported ($hit)"
          bad=$((bad + 1))
        fi
      fi
    done
  done
done
echo "$cases fault cases: $bad bad, $reported failed prefs saves reported, $behind ended one save behind the clean run"

# The data file through the data tool: `set` on a store of progress, each call failing in turn.
tool=$build/tallysnake-data
data_start() {  # data_start DIR: a store with gold 40 written by the tool itself
  rm -rf "$1"
  mkdir -p "$1"
  "$tool" set "$1/data.dt" gold 40 && "$tool" set "$1/data.dt" level 3
}
data_start "$work/data-count"
FAULT_DIR="$work/data-count" FAULT_REPORT="$work/data-counts.txt" LD_PRELOAD="$work/fault_shim.so" \
  "$tool" set "$work/data-count/data.dt" gold 41
read -r _ dwrites _ dfsyncs _ drenames <"$work/data-counts.txt"
dcases=0 dbad=0 dfailed=0 dwarned=0
for call in write fsync rename; do
  case $call in write) n=$dwrites ;; fsync) n=$dfsyncs ;; rename) n=$drenames ;; esac
  for ((i = 1; i <= n; i++)); do
    for errno in 28 5; do
      dcases=$((dcases + 1))
      dir="$work/data-$call-$i-$errno"
      data_start "$dir"
      set +e
      FAULT_DIR="$dir" FAULT_CALL=$call FAULT_AT=$i FAULT_ERRNO=$errno LD_PRELOAD="$work/fault_shim.so" \
        "$tool" set "$dir/data.dt" gold 41 2>"$dir.log"
      status=$?
      set -e
      shown=$("$tool" show "$dir/data.dt" 2>&1 || true)
      left=$(ls "$dir" | grep -c '\.tmp' || true)
      case "$status:$shown" in
        0:'{"gold":41,"level":3}') grep -q "warning" "$dir.log" && dwarned=$((dwarned + 1)) ;;
        1:'{"gold":40,"level":3}') dfailed=$((dfailed + 1)) ;;
        *) echo "data: $call #$i errno $errno: exit $status, file now $shown"; dbad=$((dbad + 1)) ;;
      esac
      [ "$left" -eq 0 ] || { echo "data: $call #$i errno $errno: temp files left"; dbad=$((dbad + 1)); }
    done
  done
done
echo "data.dt: a clean set makes $dwrites writes, $dfsyncs fsyncs, $drenames renames; $dcases fault cases: $dbad bad," \
  "$dfailed refused with the old file intact, $dwarned saved with a warning (folder sync)"
bad=$((bad + dbad))

if [ -n "${KILL_TRIALS:-}" ]; then
  "$build/tally_save_stress" kill prefs "$work/kill-prefs" "$KILL_TRIALS"
  "$build/tally_save_stress" kill data "$work/kill-data" "$KILL_TRIALS"
fi
[ "$bad" -eq 0 ]

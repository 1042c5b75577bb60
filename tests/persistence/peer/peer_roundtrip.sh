#!/usr/bin/env bash
# Round trips of the local data file with the platform's own binary formatter (mono).
#   peer_roundtrip.sh MODE SOURCE_DIR PEER_TOOL DATA_TOOL WORK_DIR
# MODE: formatter-to-ours   every file the formatter writes reads here with the same
#                           pairs and types (and other graphs are refused as type errors)
#       ours-to-formatter   files our writer makes deserialise there into equal
#                           dictionaries, byte for byte the formatter's own where it
#                           would write the same dictionary
#       data-tool           tallysnake-data shows a formatter file and writes one the
#                           formatter reads
# Exits 77 (skipped) when mono or mcs is not installed.
set -euo pipefail
mode=$1 src=$2 peer_tool=$3 data_tool=$4 work=$5

if ! command -v mcs >/dev/null || ! command -v mono >/dev/null; then
  echo "mono-runtime/mono-mcs not installed: skipping the formatter round trips"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/peer" "$work/ours"
mcs -nologo -out:"$work/NrbfPeer.exe" "$src/NrbfPeer.cs"
peer() { mono "$work/NrbfPeer.exe" "$@"; }
peer write "$work/peer"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

case "$mode" in
  formatter-to-ours)
    while read -r name kind; do
      if ! "$peer_tool" dump "$work/peer/$name.dt" >"$work/ours/$name.txt"; then
        fail "$name: our reader refused the formatter's file"
        continue
      fi
      cmp -s "$work/peer/$name.txt" "$work/ours/$name.txt" ||
        { fail "$name: our reader differs from the formatter ($kind)"; diff "$work/peer/$name.txt" "$work/ours/$name.txt" | head -20 || true; }
    done <"$work/peer/cases.txt"
    ;;
  ours-to-formatter)
    while read -r name kind; do
      [ "$kind" = type-error ] && continue
      "$peer_tool" rewrite "$work/peer/$name.dt" "$work/ours/$name.dt" || { fail "$name: rewrite failed"; continue; }
      if ! peer dump "$work/ours/$name.dt" >"$work/ours/$name.txt"; then
        fail "$name: the formatter cannot read our file"
        continue
      fi
      cmp -s "$work/peer/$name.txt" "$work/ours/$name.txt" ||
        { fail "$name: the formatter reads different pairs from our file"; diff "$work/peer/$name.txt" "$work/ours/$name.txt" | head -20 || true; }
      if [ "$kind" = identical ]; then
        cmp -s "$work/peer/$name.dt" "$work/ours/$name.dt" || fail "$name: our bytes differ from the formatter's"
      fi
    done <"$work/peer/cases.txt"
    ;;
  data-tool)
    shown=$("$data_tool" show "$work/peer/game-keys.dt")
    [ "$shown" = '{"gold":1234,"level":7}' ] || fail "show of the formatter's file printed: $shown"
    shown=$("$data_tool" show "$work/peer/utf8-keys.dt")
    [ "$shown" = '{"золото":1,"金币":2,"💰":3,"café":4}' ] || fail "show of UTF-8 keys printed: $shown"
    "$data_tool" set "$work/ours/data.dt" gold 5
    "$data_tool" set "$work/ours/data.dt" level -2147483648
    "$data_tool" set "$work/ours/data.dt" gold 6
    peer dump "$work/ours/data.dt" >"$work/ours/data.txt" || fail "the formatter cannot read a file tallysnake-data wrote"
    printf 'count 2\ncomparer Default\n676f6c64 Int32 6\n6c6576656c Int32 -2147483648\n' >"$work/ours/data.expected"
    cmp -s "$work/ours/data.expected" "$work/ours/data.txt" || { fail "tallysnake-data's file reads differently"; cat "$work/ours/data.txt"; }
    # A file that is not a store: one line, non-zero exit, and the file is left alone.
    cp "$work/peer/root-list.dt" "$work/ours/list.dt"
    if "$data_tool" set "$work/ours/list.dt" gold 1 2>"$work/ours/err.txt"; then fail "set on a non-store file succeeded"; fi
    [ "$(wc -l <"$work/ours/err.txt")" -eq 1 ] || fail "the error is not one line: $(cat "$work/ours/err.txt")"
    cmp -s "$work/peer/root-list.dt" "$work/ours/list.dt" || fail "set changed a file it could not read"
    # A damaged store: show and set both refuse it in one line and leave it alone.
    head -c 700 "$work/peer/game-keys.dt" >"$work/ours/cut.dt"
    cp "$work/ours/cut.dt" "$work/ours/cut.orig"
    for args in "show $work/ours/cut.dt" "set $work/ours/cut.dt gold 1"; do
      # shellcheck disable=SC2086
      if "$data_tool" $args >/dev/null 2>"$work/ours/err.txt"; then fail "tallysnake-data $args accepted a damaged file"; fi
      [ "$(wc -l <"$work/ours/err.txt")" -eq 1 ] || fail "not one line: $(cat "$work/ours/err.txt")"
      grep -q "offset" "$work/ours/err.txt" || fail "the error does not say where: $(cat "$work/ours/err.txt")"
    done
    cmp -s "$work/ours/cut.orig" "$work/ours/cut.dt" || fail "a damaged file was changed"
    # A key that is not valid UTF-8 is refused before anything is written.
    if "$data_tool" set "$work/ours/data.dt" "$(printf 'bad\xff')" 1 2>"$work/ours/err.txt"; then fail "an invalid key was stored"; fi
    [ "$(wc -l <"$work/ours/err.txt")" -eq 1 ] || fail "not one line: $(cat "$work/ours/err.txt")"
    peer dump "$work/ours/data.dt" | cmp -s "$work/ours/data.expected" - || fail "a refused set changed the store"
    # Values beyond the scalars and the file's comparer survive a set.
    cp "$work/peer/ignore-case.dt" "$work/ours/ignore-case.dt"
    "$data_tool" set "$work/ours/ignore-case.dt" gold 9
    printf 'count 2\ncomparer OrdinalIgnoreCase\n476f6c64 Int32 9\n4c6576656c Int32 7\n' >"$work/ours/ic.expected"
    peer dump "$work/ours/ignore-case.dt" | cmp -s "$work/ours/ic.expected" - ||
      { fail "set on a case-insensitive store did not keep its comparer"; peer dump "$work/ours/ignore-case.dt"; }
    cp "$work/peer/arrays.dt" "$work/ours/arrays.dt"
    "$data_tool" set "$work/ours/arrays.dt" gold 6
    sed 's/^676f6c64 Int32 5$/676f6c64 Int32 6/' "$work/peer/arrays.txt" >"$work/ours/arrays.expected"
    peer dump "$work/ours/arrays.dt" | cmp -s "$work/ours/arrays.expected" - || fail "set on a store of arrays changed them"
    shown=$("$data_tool" show "$work/peer/nested.dt")
    [ "$shown" = '{"before":"b","in":{"k":1,"list":[7,8]},"empty":{},"deep":{"one":{"two":{"three":3}}},"after":2}' ] ||
      fail "show of nested dictionaries printed: $shown"
    # A set that would take the file over the reader's cap is refused and leaves it alone,
    # so the tool can still mend the file (here: overwrite the padding's neighbour).
    cp "$work/peer/near-cap.dt" "$work/ours/near-cap.dt"
    if "$data_tool" set "$work/ours/near-cap.dt" gold 1 2>"$work/ours/err.txt"; then fail "a set over the cap succeeded"; fi
    grep -q "never larger" "$work/ours/err.txt" || fail "the cap error does not say so: $(cat "$work/ours/err.txt")"
    cmp -s "$work/peer/near-cap.dt" "$work/ours/near-cap.dt" || fail "a refused set changed the file"
    "$data_tool" show "$work/ours/near-cap.dt" >/dev/null || fail "the file under the cap no longer reads"
    # Sets run at once each take the folder's lock: none is lost.
    mkdir -p "$work/ours/many"
    pids=()
    for i in $(seq 1 16); do "$data_tool" set "$work/ours/many/data.dt" "k$i" "$i" & pids+=($!); done
    for pid in "${pids[@]}"; do wait "$pid" || fail "a concurrent set failed"; done
    count=$(peer dump "$work/ours/many/data.dt" | head -1)
    [ "$count" = "count 16" ] || fail "concurrent sets lost updates: $count of 16"
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all round trips passed ($mode)"

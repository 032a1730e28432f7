#!/usr/bin/env bash
# Two headless games started at once on one save folder, each winning a place in the same list
# (variant A, 9 pieces, the same seed) under a name of its own, TRIES times; counts the places
# lost and the hiscore files left that are not 176 lines.
#
#   scripts/concurrent-saves.sh [BUILD_DIR] [TRIES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
tries=${2:-150}
seed=4711
work=$(mktemp -d "${TMPDIR:-/tmp}/wtp1-concurrent-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The title, the first animation's set-up page, 9 pieces, the solving swaps, the name, the list,
# and Esc on the selection: a place is saved after the name entry and on the way out.
clicks=$("$build/tools/solving_swaps" "$seed" 9 | while read -r a b; do
  for slot in "$a" "$b"; do
    printf 'mouse %d %d\nwait 1\nclick left\nwait 2\n' $((4 + slot % 3 * 104 + 52)) \
      $((10 + slot / 3 * 60 + 30))
  done
done)
for name in Anna Bert; do
  {
    printf 'wait 200\nkey B\nwait 30\nkey P\nwait 3\nkey 1\nwait 3\nkey Enter\nwait 30\n'
    printf 'key Enter\nwait 3\nkey Enter\nwait 3\nkey Down\nwait 3\nkey Down\nwait 3\n'
    printf 'key Down\nwait 3\nkey Enter\nwait 10\n%s\n' "$clicks"
    printf 'wait 20\nkey Enter\nwait 60\ntype %s\nwait 3\nkey Enter\nwait 30\n' "$name"
    printf 'key Space\nwait 60\nkey Esc\nwait 200\n'
  } >"$work/$name.txt"
done

one_lost=0 both_lost=0 not_176=0 places_lost=0 no_file=0
for ((try = 1; try <= tries; ++try)); do
  save="$work/save-$try"
  for name in Anna Bert; do
    "$build/game/wtp1" --headless --seed "$seed" --script "$work/$name.txt" --save-dir "$save" \
      >"$work/$name.out" 2>&1 &
  done
  wait
  file="$save/hitliste.dat"
  lines=0
  [ -f "$file" ] && lines=$(tr -cd '\n' <"$file" | wc -c)
  [ -f "$file" ] || no_file=$((no_file + 1))
  [ "$lines" -eq 176 ] || not_176=$((not_176 + 1))
  lost=0
  for name in Anna Bert; do
    grep -qa "^\"$name\"," "$file" 2>/dev/null || lost=$((lost + 1))
  done
  places_lost=$((places_lost + lost))
  [ "$lost" -eq 1 ] && one_lost=$((one_lost + 1))
  [ "$lost" -eq 2 ] && both_lost=$((both_lost + 1))
  rm -rf "$save"
done
echo "$tries tries of two games saving at once: one place lost $one_lost times, both" \
  "$both_lost times ($places_lost of $((2 * tries)) places lost); hitliste.dat not 176 lines" \
  "$not_176 times (no file at all $no_file times)"

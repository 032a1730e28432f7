#!/usr/bin/env bash
# A long headless tour of the game (the title, the selection, the help pages, the search, the
# set-up page, a solved game with its name entry and list, a game of variant B with the pause and
# the in-game menu, the save at the end) with a capture every few ticks and the sound recorded,
# and the checksums of what the build generated: the record that a change which should change
# nothing a player sees or hears kept it so.
#   scripts/tour.sh [BUILD_DIR] OUT_DIR     writes OUT_DIR/tour.sha256 (and the files it sums)
# in German; TOUR_LANG=en tours the English texts.
# Compare two records with: diff OLD/tour.sha256 NEW/tour.sha256
set -euo pipefail
build=${2:+$1}
build=${build:-build}
out=${2:-${1:?usage: scripts/tour.sh [BUILD_DIR] OUT_DIR}}
game="$build/game/wtp1"
[ -x "$game" ] || { echo "no game in $build (make build)" >&2; exit 2; }
rm -rf "$out"
mkdir -p "$out/caps" "$out/save" "$out/d"
out=$(cd "$out" && pwd)

# Drive D: holds an animation of the game's own and a damaged copy of it, for the search.
anim=$(find "$build/game/ANIM" -name '*.FLI' | sort | head -n 1)
cp "$anim" "$out/d/GANZ.FLI"
head -c 3000 "$anim" >"$out/d/KAPUTT.FLI"

n=0
# Lets TICKS pass with a capture every EVERY ticks.
watch() {
  local ticks=$1 every=${2:-3}
  for ((t = 0; t < ticks; t += every)); do
    printf 'wait %d\nsnap s%05d\n' "$every" "$n"
    n=$((n + 1))
  done
}
keys() {
  for k in "$@"; do printf 'key %s\n' "$k"; watch 6; done
}
# The clicks that solve the seed's game of 9 pieces in variant A.
solve() {
  "$build/tools/solving_swaps" 4711 9 | while read -r a b; do
    for slot in $a $b; do
      printf 'mouse %d %d\nwait 1\nclick left\n' $((4 + slot % 3 * 104 + 52)) $((10 + slot / 3 * 60 + 30))
      watch 3
    done
  done
}

{
  watch 220 4                              # the title and its fade
  keys B; watch 40
  keys H; watch 20                         # the help pages, forth and back
  for _ in 1 2 3 4 5 6; do keys PgDn; done
  keys PgUp PgUp 3 0; watch 30
  keys S; watch 60                         # the search over the drives
  keys Down Down Enter; watch 60
  keys P 1 Enter; watch 40                 # set-up: 9 pieces, variant A
  keys Enter Enter Down Down Down Enter; watch 30
  solve; watch 40
  keys Enter; watch 70                     # the zoom, the praise, the name
  printf 'type Tour\n'; watch 6; keys Enter; watch 40
  keys Space; watch 40
  keys P 1 Enter; watch 40                 # set-up: variant B
  keys Up Enter Down Down Down Down Enter; watch 30
  printf 'mouse 60 40\nwait 1\nclick left\n'; watch 10
  printf 'mouse 160 100\nwait 2\nclick right\n'; watch 10
  printf 'mouse 260 160\nwait 1\nclick left\nmouse 60 40\nwait 1\nclick left\n'; watch 20
  keys Shift+P; watch 10; keys Space; watch 10   # the pause
  keys F1; watch 60                        # the in-game menu
  keys Down Down; watch 20
  keys Esc; watch 60                       # the end, and the save
} >"$out/script.txt"

status=0
"$game" --headless --lang "${TOUR_LANG:-de}" --seed 4711 --script "$out/script.txt" --capture "$out/caps" \
  --save-dir "$out/save" --drive "D=$out/d" --audio-out "$out/sound.wav" >"$out/stdout.txt" 2>&1 ||
  status=$?
echo "exit $status" >>"$out/stdout.txt"

{
  (cd "$out" && find caps save sound.wav stdout.txt -type f | sort | xargs sha256sum)
  # What the build generated: the game folder and the character sets (the texts' table is the
  # program's source, seen in what it shows).
  (cd "$build" && find game generated -path generated/catalog -prune -o -type f ! -name wtp1 \
    ! -name '*.o' -print | sort | xargs sha256sum)
} >"$out/tour.sha256"
echo "$(grep -c ' caps/' "$out/tour.sha256") captures, exit $status: $out/tour.sha256"

#!/usr/bin/env bash
# A headless 10-minute game on the largest grid (8x6, APACHE.FLI of the fixtures), measured:
# CPU seconds and peak resident memory of the whole run, start-up and exit included.
#
#   scripts/measure-game.sh [GAME_DIR] [MINUTES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
game=${1:-$root/build/game}
minutes=${2:-10}
fixtures=${WTP1_FIXTURES:-$root/../shared/fixtures}/fli
work=$(mktemp -d "${TMPDIR:-/tmp}/wtp1-measure-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Title, puzzle mode, animation 2 of D:\ (APACHE.FLI), the third count row to 48, Spielbeginn.
{
  printf 'wait 200\nkey B\nwait 30\nkey P\nwait 3\nkey 2\nwait 3\nkey Enter\nwait 30\n'
  printf 'key Down\nwait 3\nkey Down\nwait 3\nkey Enter\nwait 3\nkey Enter\nwait 3\nkey Enter\n'
  printf 'wait 3\nkey Down\nwait 3\nkey Enter\nwait 30\n'
  printf 'wait %d\nkey Esc\nwait 200\n' $((minutes * 1092))
} >"$work/script.txt"

/usr/bin/time -f '%U %S %M' -o "$work/time.txt" "$game/wtp1" --headless --seed 1 \
  --script "$work/script.txt" --save-dir "$work/save" --drive "D=$fixtures" >/dev/null
read -r user sys rss <"$work/time.txt"
echo "headless $minutes-minute game (8x6, APACHE.FLI): ${user}s user + ${sys}s system CPU, peak RSS $((rss / 1024)) MB"

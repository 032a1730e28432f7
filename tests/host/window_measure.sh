#!/usr/bin/env bash
# The game in the real window under a virtual X server, measured while an animation runs on the
# preview page: CPU share of one core over SECONDS, peak resident memory (VmHWM) and threads.
# A measured run, not a test: it prints the figures and judges nothing.
#
#   tests/host/window_measure.sh GAME FIXTURES_FLI_DIR [SECONDS] [GAME OPTIONS...]
#   tests/host/window_measure.sh build/game/wtp1 ../shared/fixtures/fli 10 --scale 4
set -euo pipefail
game=$1
fixtures=$2
seconds=${3:-10}
shift 3 || shift $#
work=$(mktemp -d)
cleanup() {
  [ -n "${game_pid:-}" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/xvfb_support.sh"
start_xvfb || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

# Drive D: holds the fixtures, the first animation folder the game finds: animation 2 there is
# shown on the preview page.
SDL_AUDIODRIVER=dummy "$game" --seed 1 --save-dir "$work/save" --drive "D=$fixtures" "$@" \
  >"$work/game.log" 2>&1 &
game_pid=$!
window=$(timeout 20 xdotool search --sync --name 'WTP1' | head -n 1)
sleep 12  # the opening sequence
for key in b p 2 Return; do
  xdotool key --window "$window" "$key"
  sleep 2
done
sleep 2

ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
hz=$(getconf CLK_TCK)
cpu_before=$(ticks)
wall_before=$(date +%s%N)
sleep "$seconds"
cpu_after=$(ticks)
wall_after=$(date +%s%N)
cpu=$(awk -v c=$((cpu_after - cpu_before)) -v hz="$hz" -v ns=$((wall_after - wall_before)) \
  'BEGIN { printf "%.1f", 100 * c / hz / (ns / 1e9) }')
peak=$(awk '/^VmHWM/ {print $2 " " $3}' "/proc/$game_pid/status")
threads=$(awk '/^Threads/ {print $2}' "/proc/$game_pid/status")
size=$(xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
echo "window ${size} ($*): CPU $cpu % of one core, peak RSS $peak, $threads threads"

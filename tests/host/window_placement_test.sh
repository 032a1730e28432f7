#!/usr/bin/env bash
# The window's placement under a real window manager (openbox on a virtual X server): a window
# opens where the last one was when it ended, start after start, and a kept size larger than the
# display opens within it. A manager puts a frame around the window, so where the program asks
# the window to open and where its picture then shows are not the same point.
set -euo pipefail
game=$1
command -v openbox >/dev/null || { echo "SKIPPED: no openbox (scripts/install-deps.sh installs it)"; exit 77; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/xvfb_support.sh"
start_xvfb || fail "Xvfb did not start"
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

export XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy
settings="$XDG_CONFIG_HOME/wtp1/window"

# Starts the game, waits for its window and sets $window.
open_window() {
  "$game" --save-dir "$work/save" "$@" >"$work/game.log" 2>&1 &
  game_pid=$!
  window=$(timeout 20 xdotool search --sync --name 'WTP1' | head -n 1)
  [ -n "$window" ] || fail "no window"
  sleep 1  # the manager's frame and its moves settle
}
# The window's picture on the screen: "X Y W H".
where() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "$X $Y $WIDTH $HEIGHT"
}
# Ends the game as a desktop does, so it writes its settings.
close_window() {
  kill -TERM "$game_pid"
  wait "$game_pid" || true
  game_pid=
}

open_window --scale 2
[ "$(xprop -id "$window" WM_NAME)" = 'WM_NAME(STRING) = "WTP1 - Wimmo Tolvaris Puzzle"' ] ||
  fail "the title reaches the manager as $(xprop -id "$window" WM_NAME)"
xdotool windowmove --sync "$window" 200 150 || true
sleep 0.5
first=$(where)
close_window
for run in 2 3 4; do
  open_window
  now=$(where)
  [ "$now" = "$first" ] || fail "start $run shows the window at $now, the last run ended at $first"
  close_window
done

# A size no display here can show.
printf '# wtp1\nsize 16384 16384\nposition 10 10\nfullscreen no\n' >"$settings"
open_window
read -r _ _ width height <<<"$(where)"
((width <= 1024 && height <= 768)) || fail "a kept 16384x16384 opens as ${width}x${height} on 1024x768"
close_window
echo "PASS"

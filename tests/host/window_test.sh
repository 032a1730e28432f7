#!/usr/bin/env bash
# The real SDL window under a virtual X server: it opens, shows the screen, takes keys, and closes.
set -euo pipefail
demo=$1
# In a sanitizer build the X and GL libraries' own leaks are not ours to report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/xvfb_support.sh"
start_xvfb || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

# The window keeps its placement in the configuration folder: a fresh one, not the user's.
XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy "$demo" --scale 2 --save-dir "$work/save" >"$work/demo.log" 2>&1 &
demo_pid=$!
window=$(timeout 20 xdotool search --sync --name 'WTP1' | head -n 1)
sleep 1

shot before
size=$(identify -format '%wx%h' "$work/before.png")
[ "$size" = "640x480" ] || { echo "window is $size, not 640x480"; exit 1; }
# Colour 4 of the default palette, (42,0,0), is the fifth swatch of the first row:
# x 80..99, y 40..47 of the 320x200 screen, shown 2 times across and 2.4 times down.
red=$(pixel before 180 105)
[ "${red:0:6}" = "AA0000" ] || { echo "swatch 4 shows $red, not AA0000"; exit 1; }
white=$(pixel before 500 460)
status_before=$(region before 640x40+0+432)

xdotool key --window "$window" a
sleep 1
shot after
status_after=$(region after 640x40+0+432)
[ "$status_before" != "$status_after" ] || { echo "the key did not reach the program"; exit 1; }

# Full screen shows the whole 4:3 picture on the 1024x768 screen, 3.2 times across and 3.84
# times down: the swatch and the status line where the scale puts them, nothing cut off.
xdotool key --window "$window" alt+Return
sleep 1
shot full
size=$(identify -format '%wx%h' "$work/full.png")
[ "$size" = "1024x768" ] || { echo "full screen is $size, not 1024x768"; exit 1; }
red=$(pixel full 288 165)
[ "${red:0:6}" = "AA0000" ] || { echo "full screen: swatch 4 shows $red, not AA0000"; exit 1; }
[ "$(pixel full 800 736)" = "$white" ] || { echo "full screen: the status line is cut off"; exit 1; }
xdotool key --window "$window" alt+Return
sleep 1
shot back
size=$(identify -format '%wx%h' "$work/back.png")
[ "$size" = "640x480" ] || { echo "back from full screen the window is $size, not 640x480"; exit 1; }

xdotool key --window "$window" Escape
for _ in $(seq 50); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$demo_pid" 2>/dev/null; then echo "Esc did not end the program"; exit 1; fi
wait "$demo_pid" || { echo "exit code $?"; cat "$work/demo.log"; exit 1; }
demo_pid=
echo "window test passed (status line $white)"

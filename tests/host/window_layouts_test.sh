#!/usr/bin/env bash
# Typed text in the real window under a virtual X server, on the German, US and French keyboard
# layouts: every character reaches the program once, in code page 437, whether X sends it with a
# key of the layout, through a key mapped for the moment (as on-screen keyboards and xdotool do
# for characters the layout lacks), or as a synthetic event to the window. The platform check
# program prints each key it takes.
set -euo pipefail
demo=$1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/xvfb_support.sh"
start_xvfb || fail "Xvfb did not start"
command -v setxkbmap >/dev/null || { echo "SKIPPED: no setxkbmap"; exit 77; }

# No capital umlaut: xdotool maps a character the layout lacks to a key of its own, and X reads
# a key holding one capital letter as that letter's small one without Shift.
text='Jürgen öl ß@é'
# The same in code page 437, as the program's characters in hex.
expected='4A 81 72 67 65 6E 20 94 6C 20 E1 40 82'
count=$(wc -w <<<"$expected")

# Types $text into a fresh window of the check program; prints the characters it took.
typed() {
  local how=$1
  XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy "$demo" --save-dir "$work/save" \
    >"$work/keys.log" 2>"$work/demo.log" &
  demo_pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --name 'WTP1' | head -n 1)
  [ -n "$window" ] || fail "no window"
  timeout 10 xdotool windowfocus --sync "$window" || fail "the window takes no focus"
  sleep 0.5
  # xdotool reads the text in the locale's character set: a UTF-8 one the machine has, whatever
  # locale (perhaps one not installed) the caller's LANG names.
  if [ "$how" = window ]; then
    LC_ALL=C.UTF-8 xdotool type --window "$window" --delay 120 "$text"
  else
    LC_ALL=C.UTF-8 xdotool type --delay 120 "$text"
  fi
  # Until every character has come (a busy machine may take its time), and a little longer for
  # one that comes twice.
  for _ in $(seq 150); do
    (($(grep -c '^Taste' "$work/keys.log") >= count)) && break
    sleep 0.1
  done
  sleep 0.5
  kill -TERM "$demo_pid"
  wait "$demo_pid" || true
  demo_pid=
  awk '$1 == "Taste" { print $3 }' "$work/keys.log" | tr '\n' ' ' | sed 's/ $//'
}

tried=0
for layout in de us fr; do
  setxkbmap "$layout" 2>/dev/null || { echo "layout $layout: not on this X server"; continue; }
  tried=$((tried + 1))
  for how in focus window; do
    got=$(typed "$how")
    [ "$got" = "$expected" ] || fail "layout $layout, typed to the $how: $got, not $expected"
    echo "layout $layout, typed to the $how: every character once"
  done
done
((tried > 0)) || { echo "SKIPPED: the X server takes none of the layouts"; exit 77; }
echo "PASS"

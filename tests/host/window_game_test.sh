#!/usr/bin/env bash
# A whole game in the real SDL window under a virtual X server: from the opening sequence through
# the title, the selection and the set-up page to a 3x3 game of variant A, solved with the mouse,
# and on to the hiscore file. While the game runs, the CPU time it takes is measured.
#
# The window holds the mouse in relative mode while it has the focus, so the game sees only the
# mouse's motion, as a DOS mouse driver does; an absolute pointer warp moves nothing. The mouse is
# driven as a hand drives it: a long motion up and left stops the pointer at the corner of its
# range, then a motion of known length takes it to the middle of a slot.
set -euo pipefail
game=$1
solving_swaps=$2
fixtures=$3
# Drive D: holds the FLI files made by other programs where they are; without it the selection
# shows the game's own animations.
drive=()
if [ -d "$fixtures" ]; then
  drive=(--drive "D=$fixtures")
  echo "animations: $fixtures"
else
  echo "animations: the game's own (no $fixtures)"
fi
# The share of a core above which the game counts as busy waiting (one shows about 100 %).
cpu_limit=${4:-50}
seed=4711
name=Tester

# In a sanitizer build the X and GL libraries' own leaks are not ours to report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
source "$(dirname "$0")/xvfb_support.sh"
start_xvfb || fail "Xvfb did not start"

# The window keeps its placement in the configuration folder: a fresh one, not the user's.
XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy "$game" --seed "$seed" --scale 2 --save-dir "$work/save" \
  "${drive[@]}" >"$work/game.log" 2>&1 &
game_pid=$!
window=$(timeout 20 xdotool search --sync --name 'WTP1' | head -n 1)
[ -n "$window" ] || fail "no window"
# The focus makes the window take the mouse.
timeout 10 xdotool windowfocus --sync "$window" || fail "the window takes no focus"


# Polls the screen until the condition, a command that looks at the fresh shot "now", holds.
poll() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  while ((SECONDS < end)); do
    shot now
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
wait_for() {
  local what=$1 seconds=$2
  shift 2
  poll "$seconds" "$@" || fail "$what: not within $seconds s"
}
differs_from() { [ "$(region now "$2")" != "$(region "$1" "$2")" ]; }
# A second shot a moment later that agrees: a transition or a redraw has ended.
settled() {
  sleep 0.3
  shot again
  [ "$(region again "$1")" = "$(region now "$1")" ]
}

# Types a key until the condition shows its effect. A screen that is still being built drops the
# keys typed meanwhile, as on the PC; then the key is typed again, as a player would.
press() {
  local key=$1 try
  shift
  for try in 1 2 3; do
    xdotool key --window "$window" "$key"
    poll 8 "$@" && return 0
  done
  fail "the effect of $key: not after $try tries"
}
# Types a key and waits until the part of the screen that shows its effect has changed and settled.
key_changes() {
  local key=$1 area=$2
  shot before_key
  press "$key" differs_from before_key "$area"
  wait_for "the screen after $key" 15 settled "$area"
}

# The screen is 320x200 in a 4:3 picture of the whole window.
shot first
size=$(identify -format '%wx%h' "$work/first.png")
[ "$size" = 640x480 ] || fail "window is $size, not 640x480"
width=${size%x*}
height=${size#*x}
across() { echo $(($1 * width / 320)); }
down() { echo $(($1 * height / 200)); }
whole=${width}x$height+0+0

# The one colour of an area, or nothing when it holds more.
one_colour() {
  convert "$work/$1.png" -crop "$2" +repage -unique-colors txt:- |
    awk 'NR > 1 {n++; c = $3} END {if (n == 1) print c}'
}
# The title's box, drawn last: its top line (x 7..312, y 163) and its left line in one colour,
# and its inside in another (the screen is all one colour while it fades).
title_box() {
  local top
  top=$(one_colour "$1" "$(across 300)x2+$(across 10)+$(down 163)")
  [ -n "$top" ] && [ "$top" = "$(one_colour "$1" "2x$(down 12)+$(across 7)+$(down 166)")" ] &&
    [ "$top" != "$(one_colour "$1" "1x1+$(across 20)+$(down 172)")" ]
}
wait_for "the title screen" 60 title_box now
wait_for "the settled title" 10 settled "$whole"
cp "$work/now.png" "$work/title.png"

# Selection: puzzle mode, the first animation of the list.
not_title() { ! title_box now; }
press b not_title
wait_for "the selection" 15 settled "$whole"
key_changes p "$whole"
key_changes 1 "$whole"
# The set-up page's menu column, beside the running preview.
menu_area="$(across 130)x$(down 180)+$(across 180)+$(down 15)"
key_changes Return "$menu_area"
# 16 pieces become 18, then 9; down to the start.
for key in Return Return Down Down Down; do key_changes "$key" "$menu_area"; done

# The colour at a point of the 320x200 screen.
screen_pixel() { pixel "$1" "$(across "$2")" "$(down "$3")"; }
# The 3x3 grid's corner marks, in one colour: the top left corner of the screen's first slot and
# the four inner corners at x 108 and 212, y 70 and 130.
mark_colour() { screen_pixel "$1" 4 10; }
grid_shown() {
  local first x y
  first=$(mark_colour "$1")
  [ "${first:0:6}" != 000000 ] || return 1
  for x in 108 212; do
    for y in 70 130; do [ "$(screen_pixel "$1" $x $y)" = "$first" ] || return 1; done
  done
}
press Return grid_shown now
shot play
[ "$(region play "$whole")" != "$(region title "$whole")" ] || fail "the game looks like the title"
colour=$(mark_colour play)

# The clock's box, bottom right.
clock_area="$(across 50)x$(down 20)+$(across 259)+$(down 165)"

# CPU time of the game process over about 10 s of play: a guard against busy waits only.
ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
hz=$(getconf CLK_TCK)
cpu_before=$(ticks)
wall_before=$(date +%s%N)
sleep 10
cpu_after=$(ticks)
wall_after=$(date +%s%N)
shot played
[ "$(region played "$clock_area")" != "$(region play "$clock_area")" ] || fail "the clock stands"
cpu=$(awk -v c=$((cpu_after - cpu_before)) -v hz="$hz" -v ns=$((wall_after - wall_before)) \
  'BEGIN {printf "%.1f", 100 * (c / hz) / (ns / 1e9)}')
peak=$(awk '/^VmHWM/ {print $2 " " $3}' "/proc/$game_pid/status")
echo "CPU during play: $cpu % of one core over $(((wall_after - wall_before) / 1000000)) ms"
echo "peak RSS (VmHWM): $peak"
awk -v c="$cpu" -v limit="$cpu_limit" 'BEGIN {exit !(c <= limit)}' ||
  fail "the game takes $cpu % of a core, more than $cpu_limit %: a busy wait?"

# A slot's selection frame: points along its top and bottom edges in the marks' colour.
framed() {
  local c=$(($2 % 3)) r=$(($2 / 3)) x
  for x in 20 52 84; do
    for y in $((10 + 60 * r)) $((69 + 60 * r)); do
      [ "$(screen_pixel "$1" $((4 + 104 * c + x)) "$y")" = "$colour" ] || return 1
    done
  done
}
unframed() { ! framed "$@"; }
# The window turns a pixel of motion into 320/width screen pixels across and 200/height down.
# From the top left corner of the pointer's range, (12, 18) in slot 0, to the middle of the slot.
click_slot() {
  local c=$(($1 % 3)) r=$(($1 / 3))
  xdotool mousemove_relative -- -2000 -2000
  xdotool mousemove_relative -- "$(across $((44 + 104 * c)))" "$(down $((22 + 60 * r)))"
  sleep 0.1
  xdotool mousedown 1
  sleep 0.25
  xdotool mouseup 1
}
while read -r a b; do
  click_slot "$a"
  wait_for "the frame on slot $a" 10 framed now "$a"
  click_slot "$b"
  wait_for "the swap of slots $a and $b" 10 unframed now "$a"
done < <("$solving_swaps" "$seed" 9)

# The end picture: the grid is gone and the clock stands.
no_grid() { ! grid_shown "$1"; }
wait_for "the end picture" 10 no_grid now
shot solution
sleep 1.5
shot solution_later
[ "$(region solution "$clock_area")" = "$(region solution_later "$clock_area")" ] ||
  fail "the clock still runs after the solve"

# Evaluation and name entry; the list above the entry line shows the name after Enter.
list_area="$(across 320)x$(down 160)+0+0"
key_changes Return "$list_area"
# The name's echo on the entry line.
echo_area="$(across 200)x$(down 16)+$(across 108)+$(down 174)"
shot entry
xdotool type --window "$window" --delay 100 "$name"
wait_for "the name on the entry line" 10 differs_from entry "$echo_area"
wait_for "the whole name" 10 settled "$echo_area"
key_changes Return "$list_area"
key_changes space "$whole"
ended() { ! kill -0 "$game_pid" 2>/dev/null; }
for _ in 1 2 3; do
  xdotool key --window "$window" Escape 2>/dev/null || true
  for _ in $(seq 100); do ended && break; sleep 0.1; done
  ended && break
done
ended || fail "Esc did not end the program"
wait "$game_pid" || fail "exit code $?"
game_pid=

# Variant A with 9 pieces is the block from entry 9 on: rank 1 is line 9.
lines=$(wc -l <"$work/save/hitliste.dat")
[ "$lines" = 176 ] || fail "hitliste.dat has $lines lines, not 176"
entry=$(sed -n 9p "$work/save/hitliste.dat")
[[ "$entry" == "\"$name\","* ]] || fail "line 9 of hitliste.dat is $entry"
echo "window game test passed (line 9: ${entry%$'\r'})"

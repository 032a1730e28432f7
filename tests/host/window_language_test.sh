#!/usr/bin/env bash
# The game in the real window speaks the language the desktop's locale asks for, or the one
# --lang names: each case starts the window with its environment and compares the title
# screen's texts with the headless game's title in German and in English.
set -euo pipefail
game=$1

source "$(dirname "$0")/xvfb_support.sh"
start_xvfb || fail "Xvfb did not start"

# The title's two lines of text: "Animationsplayer" and the "Beginn ... Escape" line, on the
# 640x480 window of --scale 2.
texts=380x40+160+80
menu=380x40+220+390
# The headless titles, scaled as the window shows them.
printf 'wait 300\nsnap title\n' >"$work/title.script"
for lang in de en; do
  mkdir -p "$work/$lang"
  "$game" --headless --lang "$lang" --seed 4711 --save-dir "$work/save-$lang" \
    --script "$work/title.script" --capture "$work/$lang" >/dev/null ||
    fail "the headless title in $lang"
  convert "$work/$lang/title.png" -filter point -resize '640x480!' "$work/$lang.png"
done

# The difference of the shot's text areas from a headless title's (root mean square, 0..1).
distance() {
  local area sum=0
  for area in "$texts" "$menu"; do
    sum=$(compare -metric RMSE <(convert "$work/now.png" -crop "$area" +repage png:-) \
      <(convert "$work/$1.png" -crop "$area" +repage png:-) null: 2>&1 | sed 's/.*(\(.*\))/\1/' |
      awk -v s="$sum" '{print s + $1}')
  done
  echo "$sum"
}
# Whether the window's title is the one in $1: nearer to it than to the other by far.
title_in() {
  local mine theirs other
  other=$([ "$1" = de ] && echo en || echo de)
  mine=$(distance "$1")
  theirs=$(distance "$other")
  awk -v m="$mine" -v t="$theirs" 'BEGIN {exit !(m * 3 < t)}'
}

# name | environment | options | the language expected
cases=(
  "English desktop|LANG=en_GB.UTF-8||en"
  "German desktop|LANG=de_DE.UTF-8||de"
  "C locale|LANG=C||de"
  "LANGUAGE's list first|LANGUAGE=fr:en LANG=de_DE.UTF-8||en"
  "LC_ALL over LANG|LC_ALL=en_US.UTF-8 LANG=de_DE.UTF-8||en"
  "--lang over the locale|LANG=en_US.UTF-8|--lang de|de"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name environment options expected <<<"$case"
  read -r -a assignments <<<"$environment"
  read -r -a option_words <<<"$options"
  env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG "${assignments[@]}" \
    XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy \
    "$game" --seed 4711 --scale 2 --save-dir "$work/save" "${option_words[@]}" \
    >"$work/game.log" 2>&1 &
  game_pid=$!
  window=$(timeout 20 xdotool search --sync --pid "$game_pid" --name 'WTP1' | head -n 1)
  [ -n "$window" ] || fail "$name: no window"
  found=""
  for _ in $(seq 100); do
    shot now
    if title_in "$expected"; then
      found=yes
      break
    fi
    sleep 0.2
  done
  [ -n "$found" ] || fail "$name: the title is not in '$expected' ($(distance de) from German, $(distance en) from English)"
  echo "$name: the title in $expected"
  kill "$game_pid"
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
done

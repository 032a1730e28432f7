# Shared by the window tests (sourced): their temporary folder, a virtual X server of their own
# and screenshots of the window. shot, pixel and region need $window.

# $work, the test's temporary folder: removed at exit (kept with WTP1_KEEP_TEST_FILES set), and
# every process the tests start by these names killed.
work=$(mktemp -d)
end_window_test() {
  local name
  for name in game_pid demo_pid wm_pid xvfb_pid; do
    if [ -n "${!name:-}" ]; then kill "${!name}" 2>/dev/null || true; fi
  done
  if [ -n "${WTP1_KEEP_TEST_FILES:-}" ]; then echo "files kept in $work"; else rm -rf "$work"; fi
}
trap end_window_test EXIT
# Ends the test with its message, and what the game said where it wrote $work/game.log.
fail() {
  echo "FAIL: $*"
  if [ -f "$work/game.log" ]; then cat "$work/game.log"; fi
  exit 1
}

# Starts Xvfb on a display it picks itself, so parallel runs cannot meet on one; sets xvfb_pid
# and exports DISPLAY. Fails when the server does not come up.
start_xvfb() {
  Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || return 1
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

shot() { import -window "$window" "$work/$1.png"; }
pixel() { convert "$work/$1.png" -format "%[hex:p{$2,$3}]" info:; }
region() { convert "$work/$1.png" -crop "$2" +repage rgb:- | md5sum | cut -d' ' -f1; }

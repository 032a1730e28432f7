#!/bin/sh
# The game knows its folder by the executable in it. Installed, the folder holds this stand-in,
# which starts the real one: in bin/, or in games/ in the Debian package.
here=$(dirname "$0")
for game in "$here/../../games/wtp1" "$here/../../bin/wtp1"; do
  [ -x "$game" ] && exec "$game" "$@"
done
echo "wtp1: no game installed beside $here" >&2
exit 127

#!/usr/bin/env bash
# Installs the Debian packages that are missing: `play` what building and playing the game
# needs, `test` (the default) that and everything the tests, the checks and the tools need.
set -euo pipefail
set_of=${1:-test}
case "$set_of" in play | test) ;; *) echo "usage: install-deps.sh [play|test]" >&2; exit 2 ;; esac

packages=(
  cmake g++ make pkg-config
  libsdl2-dev        # window, input and audio
  libpng-dev         # PNG captures and the icons
  zlib1g-dev         # reading the gzip-compressed console fonts
  console-data       # source of the code page 437 character sets
  espeak-ng          # the spoken sound effects, generated at build time
)
test_packages=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xdotool x11-apps x11-utils imagemagick  # the real-window test: X server, input, screenshot
  openbox            # the window test under a window manager: where a framed window opens
  clang libclang-rt-14-dev  # the fuzz targets: libFuzzer and the sanitizer run-times
  time               # scripts/measure-game.sh: CPU and peak memory of a run
  desktop-file-utils # the install test: desktop-file-validate
  appstream          # the install test: appstreamcli validate
  dpkg-dev           # make package: dpkg-shlibdeps finds the package's dependencies
  lintian            # checking the package
  file               # dpkg-shlibdeps and lintian tell binaries by it
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev  # wtpfli import and export
  libimagequant-dev  # wtpfli import: the palettes
  ffmpeg             # the import tests make their clips; make bench: its FLIC decoder beside the player
  emscripten         # make web: the game as a web page
  chromium           # the page's tests, in a real browser
  clang-format clang-tidy  # make check: the format and the lint (run-clang-tidy)
  git                # make check: the format of the tracked files
  gettext            # make check: msgfmt --check of the catalogs in po/
)
# Node and npm for the page's tests; a node from elsewhere may already bring its own npm.
command -v node >/dev/null || test_packages+=(nodejs)
command -v npm >/dev/null || test_packages+=(npm)
[ "$set_of" = test ] && packages+=("${test_packages[@]}")

# The page's tests drive chromium with puppeteer-core, as tests/web/package-lock.json pins it.
page_test_modules() {
  local dir
  dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/web"
  [ "$dir/node_modules/.package-lock.json" -nt "$dir/package-lock.json" ] && return 0
  command -v npm >/dev/null || { echo "No npm: the page's tests will be skipped"; return 0; }
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) ||
    echo "npm ci failed: the page's tests will be skipped"
}
[ "$set_of" = test ] && trap 'rc=$?; [ "$rc" -eq 0 ] && page_test_modules; exit "$rc"' EXIT

# The page's video importer builds Debian's libimagequant source package for WebAssembly
# (tools/wtpfli_web): apt-get source needs deb-src lines, the same archives as the deb ones.
need_source_index=0
if [ "$set_of" = test ] && ! apt-get source --print-uris -qq libimagequant >/dev/null 2>&1; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${as_root[@]}" tee /etc/apt/sources.list.d/wtp1-deb-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
      "${as_root[@]}" tee /etc/apt/sources.list.d/wtp1-deb-src.list >/dev/null
  fi
  need_source_index=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
if [ ${#missing[@]} -eq 0 ]; then
  [ "$need_source_index" -eq 1 ] && { "${sudo[@]}" apt-get update -qq || true; }
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq || true
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"

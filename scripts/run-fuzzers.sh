#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS each over seeds made for this run, and prints one line
# per target. Exits 1 when any target found something; the input that did it stays in
# BUILD_DIR/fuzz-findings/<target>/ and its path is printed.
#
#   scripts/run-fuzzers.sh [SECONDS] [BUILD_DIR]
#
# SECONDS defaults to 20, BUILD_DIR to build-fuzz (configured with clang if it is not yet).
# The targets run side by side, so the whole run takes about SECONDS. Exits 77 (a skip for
# ctest) when there is no clang, 2 when the targets cannot be built.
# Seeds come from the FLI fixtures and the game files of a normal build (GAME_DIR, default
# build/game, else BUILD_DIR/game); the hiscore and path seeds are written here.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build=${2:-$root/build-fuzz}
case $build in /*) ;; *) build=$root/$build ;; esac
fixtures=${WTP1_FIXTURES:-$root/../shared/fixtures}
game=${GAME_DIR:-$root/build/game}
[ -d "$game" ] || game=$build/game
targets=(fli_fuzz bmp_fuzz wav_fuzz hiscore_fuzz dos_path_fuzz)

command -v clang++ >/dev/null || { echo "no clang++: the fuzz targets need clang"; exit 77; }
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DWTP1_FUZZ=ON -DWTP1_TESTS=OFF >/dev/null ||
    exit 2
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null || exit 2

work=$(mktemp -d "${TMPDIR:-/tmp}/wtp1-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Only the first frames are played, so long animations are cut to keep the inputs small.
seed_files() {  # folder, max bytes, files...
  local dir=$1 max=$2
  shift 2
  mkdir -p "$dir"
  for f in "$@"; do
    [ -f "$f" ] && head -c "$max" "$f" >"$dir/$(basename "$f")"
  done
}

make_seeds() {
  shopt -s nullglob nocaseglob
  seed_files "$work/fli_fuzz" 200000 "$fixtures"/fli/*.fli "$game"/ANIM/*.fli
  seed_files "$work/bmp_fuzz" 70000 "$game"/*.bmp
  for f in "$game"/*.bmp; do head -c 1078 "$f" >"$work/bmp_fuzz/header-$(basename "$f")"; break; done
  seed_files "$work/wav_fuzz" 70000 "$game"/*.wav
  shopt -u nullglob nocaseglob

  local h=$work/hiscore_fuzz
  mkdir -p "$h"
  for i in $(seq 1 176); do printf '"Name %d",%d\r\n' "$i" "$((i * 7))"; done >"$h/full"
  for i in $(seq 1 8); do printf '"\xfb",0\r\n'; done >"$h/empty8"
  printf '"Anna",12\r\n  Bert , +40\r\n"Carl, the third",-5\n"Dora",\r\n' >"$h/mixed"
  printf '"Eve",70000\r\n"Fritz",3\r\n' >"$h/toolarge"
  printf '"open quote,5\r\nplain"quote,9\r\n\r\n\r\n"",0' >"$h/quotes"
  { printf '\xef\xbb\xbf'; cat "$h/full"; } >"$h/bom"  # as an editor saves UTF-8

  local p=$work/dos_path_fuzz
  mkdir -p "$p"
  printf '\x04C:\\ANIM\\A.FLI\n\x01ANIM\\LONGNAME1.FLI\n\x00C:\\ANIM\\SUB\n\x06\n' >"$p/plain"
  printf '\x00C:\\INLINK\\UP\n\x06\n\x04..\\..\\..\\OUTLINK\\SECRET.TXT\n\x03C:\\OUTFILE.TXT\n' >"$p/links"
  printf '\x02C:\\ANIM\\*.*\n\x02D:\\STUFF\\?.TXT\n\x05D\n\x00CLINK\\ANIM\n\x06\n' >"$p/drives"
  printf '\x00C:\\ANIM\\UPUP\\..\n\x04.\\..\\.\\FILE.TXT\n\x04C:/ANIM/A.FLI\n\x04C:\\MIXEDC~1\n' >"$p/dots"
}

make_seeds
for t in "${targets[@]}"; do
  mkdir -p "$work/corpus-$t" "$build/fuzz-findings/$t"
  (cd "$work" && "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-findings/$t/" "$work/corpus-$t" "$work/$t" >"$work/$t.log" 2>&1) &
done
wait

status=0
for t in "${targets[@]}"; do
  log=$work/$t.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  crashes=$(grep -o "Test unit written to [^ ]*" "$log" | sed 's/Test unit written to //')
  count=$(printf '%s' "$crashes" | grep -c . || true)
  echo "$t: ${runs:-0} runs, $count findings"
  if [ "$count" -gt 0 ]; then
    status=1
    grep -E "^(SUMMARY|property broken|==[0-9]+==ERROR)" "$log" | head -5 | sed 's/^/  /'
    printf '%s\n' "$crashes" | sed 's/^/  input: /'
  elif [ -z "$runs" ]; then
    status=1
    echo "  did not run:"
    tail -5 "$log" | sed 's/^/  /'
  fi
done
exit $status

#!/usr/bin/env bash
# Frames a second of the game's FLI player (BM_PlayFliFrame) beside ffmpeg's FLIC decoder on the
# same files, as a ratio. Skipped with a message when ffmpeg is not installed.
#
#   tests/bench/versus_ffmpeg.sh [BENCH_BINARY] [GAME_DIR]
#
# ffmpeg decodes in one thread into its null muxer. Its start-up is taken out: it decodes each
# file once and then some 60,000 frames (the file looped), and its rate is the difference of the
# frames over the difference of the CPU seconds. The player's rate is its benchmark's. Each figure
# is the median of REPEATS pairs (default 5); BENCH_CPU pins both programs to that processor.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench=${1:-$root/build/tools/wtp1_bench}
game=${2:-$root/build/game}
fixtures=${WTP1_FIXTURES:-$root/../shared/fixtures}/fli
repeats=${REPEATS:-5}
target_frames=60000

if ! command -v ffmpeg >/dev/null; then
  echo "versus ffmpeg: skipped, ffmpeg is not installed (scripts/install-deps.sh installs it)"
  exit 0
fi
pin=()
[ -n "${BENCH_CPU:-}" ] && pin=(taskset -c "$BENCH_CPU")

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# "frames cpu-seconds" of one ffmpeg run over the file played LOOPS + 1 times.
ffmpeg_run() {
  local file=$1 loops=$2
  "${pin[@]}" ffmpeg -hide_banner -nostdin -benchmark -threads 1 -stream_loop "$loops" \
    -i "$file" -f null - 2>&1 | tr '\r' '\n' | awk '
      /^frame=/ { sub(/^frame= */, ""); split($0, f, " "); frames = f[1] }
      /^bench: utime=/ { split($0, t, /[= ]/); cpu = t[3] + t[5] }
      END { print frames, cpu }'
}

# One rate of ffmpeg's: frames over CPU seconds beyond those of a single pass.
ffmpeg_fps() {
  local file=$1 loops=$2 f0 c0 f1 c1
  read -r f0 c0 < <(ffmpeg_run "$file" 0)
  read -r f1 c1 < <(ffmpeg_run "$file" "$loops")
  awk -v f0="$f0" -v c0="$c0" -v f1="$f1" -v c1="$c1" \
    'BEGIN { d = c1 - c0; print (d > 0 ? (f1 - f0) / d : 0) }'
}

# One rate of the player's on the file of that name.
player_fps() {
  "${pin[@]}" "$bench" --benchmark_filter="BM_PlayFliFrame/$1\$" --benchmark_format=csv \
    2>/dev/null | awk -F, '$1 ~ /^"BM_PlayFliFrame/ { print $7 }'
}

names=$("$bench" --benchmark_list_tests --benchmark_filter=BM_PlayFliFrame 2>/dev/null |
  sed 's|^BM_PlayFliFrame/||')

# The two in turn, REPEATS times, so both see the same machine; the ratio is the median of the
# ratios of each pair.
printf '%-14s %12s %12s %14s\n' file "player fps" "ffmpeg fps" "player/ffmpeg"
for name in $names; do
  file=$fixtures/$name
  [ -f "$file" ] || file=$game/ANIM/$name
  [ -f "$file" ] || continue
  read -r once _ < <(ffmpeg_run "$file" 0)
  loops=$((target_frames / once))
  ours=() theirs=() ratios=()
  for _ in $(seq "$repeats"); do
    a=$(player_fps "$name")
    b=$(ffmpeg_fps "$file" "$loops")
    ours+=("$a") theirs+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print (b > 0 ? a / b : 0) }')")
  done
  awk -v n="$name" -v a="$(printf '%s\n' "${ours[@]}" | median)" \
    -v b="$(printf '%s\n' "${theirs[@]}" | median)" \
    -v r="$(printf '%s\n' "${ratios[@]}" | median)" \
    'BEGIN { printf "%-14s %11.1fk %11.1fk %14.2f\n", n, a / 1000, b / 1000, r }'
done

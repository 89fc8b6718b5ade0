#!/bin/bash
# Whole-plug-in speed next to the peer plug-ins, in one run on one machine:
#   1. ../shared/bench/peer-bench (LSP Limiter and others on a 60 s 48 kHz stereo pink-noise file,
#      driven +12 dB, block 512);
#   2. the same file through the built bundle with tools/ferrolith-render --block 512, stage 0's
#      input volume at +12 dB (the same drive), median of three runs: times faster than real time
#      and peak memory (/usr/bin/time -v).
# The render's own figure counts everything (loading the bundle, reading and writing the files);
# "processing" counts the plug-in's process calls alone, as the peers' figures do.
#
# Usage: bench/run-bench.sh [BUILD_DIR] [--set NAME=VALUE ...]
#   BUILD_DIR defaults to <repo>/build; it must hold tools/ferrolith-render and Ferrolith.vst3
#   (cmake --build BUILD_DIR --target ferrolith-render). Extra --set options go to the render,
#   e.g. --set "OS mode=4x".
set -eu
REPO=$(cd "$(dirname "$0")/.." && pwd)
B=${1:-$REPO/build}
[ $# -gt 0 ] && shift
RENDER=$B/tools/ferrolith-render
PEER=${PEER_BENCH:-$REPO/../shared/bench/peer-bench} # PEER_BENCH=none renders only
W=/tmp/peer-bench
[ -x "$RENDER" ] || { echo "no $RENDER: build the ferrolith-render target first" >&2; exit 2; }

if [ -x "$PEER" ]; then
  "$PEER" "$W"
else
  echo "(no peer-bench at $PEER; rendering only)"
fi
IN=$W/pink60.wav
[ -f "$IN" ] || { mkdir -p "$W"; sox -R -n -r 48000 -c 2 -b 32 -e floating-point "$IN" synth 60 pinknoise gain -n -6; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# One timed render: prints "seconds kilobytes processing-seconds".
render() {
  local start end rss processing
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$OUT/time" "$RENDER" "$1" "$OUT/out.wav" --block 512 --set "Clip0 input volume=12" "${@:2}" >"$OUT/log"
  end=$(date +%s.%N)
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$OUT/time")
  processing=$(sed -n 's/^Processing: \([0-9.]*\).*/\1/p' "$OUT/log")
  echo "$(echo "$end - $start" | bc -l) $rss $processing"
}
median() { sort -g | sed -n 2p; }

full=(); loop=(); rss=0
for i in 1 2 3; do
  read -r t k p < <(render "$IN" "$@"); full+=("$t"); loop+=("$p"); [ "$k" -gt "$rss" ] && rss=$k
done
tf=$(printf "%s\n" "${full[@]}" | median)
tp=$(printf "%s\n" "${loop[@]}" | median)
printf "%-36s x%.0f real time (whole run %.3f s), peak memory %.1f MB\n" \
  "Ferrolith, whole render" "$(echo "60/$tf" | bc -l)" "$tf" "$(echo "$rss/1024" | bc -l)"
printf "%-36s x%.0f real time (%.3f s)\n" "Ferrolith, processing" "$(echo "60/$tp" | bc -l)" "$tp"

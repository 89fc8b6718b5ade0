#!/bin/bash
# Times faster than real time and peak memory of the whole plug-in at every oversampling factor,
# for the single-band chain, the three-band chain with the IIR crossover and with the
# linear-phase crossover: the peer-bench file (60 s of 48 kHz stereo pink noise) rendered
# through the built bundle with tools/ferrolith-render, block 512, stage 0 driven +12 dB.
# "processing" counts the plug-in's process calls alone, as peer-bench does for the peers;
# "whole run" adds loading the bundle, preparing and the file I/O.
# The peers' figures come first, from ../shared/bench/peer-bench on the same file in the same
# session (PEER_BENCH=none leaves them out).
#
# Usage: bench/run-table.sh [BUILD_DIR]   (BUILD_DIR defaults to <repo>/build)
set -eu
REPO=$(cd "$(dirname "$0")/.." && pwd)
B=${1:-$REPO/build}
RENDER=$B/tools/ferrolith-render
[ -x "$RENDER" ] || { echo "no $RENDER: build the ferrolith-render target first" >&2; exit 2; }
PEER=${PEER_BENCH:-$REPO/../shared/bench/peer-bench}
W=/tmp/peer-bench
if [ -x "$PEER" ]; then
  "$PEER" "$W"
  echo
else
  echo "(no peer-bench at $PEER; Ferrolith only)"
fi
IN=$W/pink60.wav
[ -f "$IN" ] || { mkdir -p "$W"; sox -R -n -r 48000 -c 2 -b 32 -e floating-point "$IN" synth 60 pinknoise gain -n -6; }
SECONDS_OF_AUDIO=60
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

declare -A chains=(
  [single]=""
  [iir]="Enable MB=On"
  [linear]="Enable MB=On;MB linearphase mode=On"
)
printf "%-8s %-8s %12s %12s %12s %10s\n" chain factor "processing" "whole run" "memory MB" latency
printf "%-8s %-8s %12s %12s\n" "" "" "x real time" "x real time"
for chain in single iir linear; do
  for factor in Off 2x 4x 8x 16x 32x 64x 128x 256x; do
    args=(--block 512 --set "Clip0 input volume=12" --set "OS mode=$factor")
    IFS=';' read -ra extra <<<"${chains[$chain]}"
    for setting in "${extra[@]}"; do [ -n "$setting" ] && args+=(--set "$setting"); done
    start=$(date +%s.%N)
    /usr/bin/time -v -o "$OUT/time" "$RENDER" "$IN" "$OUT/out.wav" "${args[@]}" >"$OUT/log"
    end=$(date +%s.%N)
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$OUT/time")
    latency=$(sed -n 's/^Latency: \([0-9]*\).*/\1/p' "$OUT/log")
    processing=$(sed -n 's/^Processing: \([0-9.]*\).*/\1/p' "$OUT/log")
    printf "%-8s %-8s %12.1f %12.1f %12.1f %10s\n" "$chain" "$factor" \
      "$(echo "$SECONDS_OF_AUDIO / $processing" | bc -l)" "$(echo "$SECONDS_OF_AUDIO / ($end - $start)" | bc -l)" \
      "$(echo "$rss / 1024" | bc -l)" "$latency"
  done
done

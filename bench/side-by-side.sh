#!/bin/bash
# The peers and Ferrolith on one file in one run: ../shared/bench/peer-bench times the peers' run()
# calls, then each Ferrolith setting is rendered three times through the built bundle and its
# process calls alone are timed (median printed, with the three runs). Run it on an idle machine.
#
# Usage: bench/side-by-side.sh [BUILD_DIR]   (BUILD_DIR defaults to <repo>/build)
set -eu
REPO=$(cd "$(dirname "$0")/.." && pwd)
B=${1:-$REPO/build}
RENDER=$B/tools/ferrolith-render
[ -x "$RENDER" ] || { echo "no $RENDER: build the ferrolith-render target first" >&2; exit 2; }
PEER=${PEER_BENCH:-$REPO/../shared/bench/peer-bench}
W=/tmp/peer-bench
uptime
if [ -x "$PEER" ]; then "$PEER" "$W"; else echo "(no peer-bench at $PEER; Ferrolith only)"; fi
IN=$W/pink60.wav
[ -f "$IN" ] || { mkdir -p "$W"; sox -R -n -r 48000 -c 2 -b 32 -e floating-point "$IN" synth 60 pinknoise gain -n -6; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

setting() { # label, then --set arguments
  local label=$1 runs=() p
  shift
  for _ in 1 2 3; do
    p=$("$RENDER" "$IN" "$OUT/out.wav" --block 512 --set "Clip0 input volume=12" "$@" |
      sed -n 's/^Processing: \([0-9.]*\).*/\1/p')
    runs+=("$(echo "60 / $p" | bc -l)")
  done
  printf "%-36s x%.1f real time (runs %s)\n" "Ferrolith, $label" "$(printf "%s\n" "${runs[@]}" | sort -g | sed -n 2p)" \
    "$(printf "%.1f " "${runs[@]}")"
}
saturation=(--set "OS mode=2x" --set "Clip0 sat power=1" --set "Clip0 sat drive=50")
setting "single band 1x" --set "OS mode=Off"
setting "single band 2x" --set "OS mode=2x"
setting "single band 4x" --set "OS mode=4x"
setting "single band 8x" --set "OS mode=8x"
setting "tube warm, drive 50 %, 2x" "${saturation[@]}" --set "Clip0 sat type=Tube warm"
setting "tape warm, drive 50 %, 2x" "${saturation[@]}" --set "Clip0 sat type=Tape warm"
setting "three bands IIR 4x" --set "OS mode=4x" --set "Enable MB=On"
setting "single band 256x" --set "OS mode=256x"
uptime

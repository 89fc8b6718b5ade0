#!/bin/bash
# The peers and Ferrolith on one file in one run. ../shared/bench/peer-bench sets up and times the
# peers' run() calls first (its own table); then, for each setting, the peer it is measured
# against (with the lv2bench that peer-bench built) and Ferrolith, rendered through the built
# bundle with its process calls alone timed, run in turn five times each, so that a slow spell
# of the machine falls on both sides of a ratio rather than on one. Medians of the five, with
# the runs, and the ratio of each side's fastest run (a slow spell only ever slows a run down).
# Run it on an idle machine.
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
echo
IN=$W/pink60.wav
[ -f "$IN" ] || { mkdir -p "$W"; sox -R -n -r 48000 -c 2 -b 32 -e floating-point "$IN" synth 60 pinknoise gain -n -6; }
LV2BENCH=$W/lv2bench
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

median() { printf "%s\n" "$@" | sort -g | sed -n 3p; }
fastest() { printf "%s\n" "$@" | sort -g | tail -n 1; }

# Times faster than real time of one Ferrolith render: the --set arguments.
ferrolith() {
  local p
  p=$("$RENDER" "$IN" "$OUT/out.wav" --block 512 --set "Clip0 input volume=12" "$@" |
    sed -n 's/^Processing: \([0-9.]*\).*/\1/p')
  echo "60 / $p" | bc -l
}

# Of one peer run: the plug-in's URI, then lv2bench's control arguments.
peer() {
  local uri=$1 p
  shift
  p=$("$LV2BENCH" "$@" "$IN" "$uri" 2>&1 | sed -n 's/.*run_best=\([0-9.]*\).*/\1/p')
  echo "60 / $p" | bc -l
}

# label, peer label ("" for none), then the peer's arguments (URI first) up to "--", then
# Ferrolith's --set arguments.
setting() {
  local label=$1 peerLabel=$2 peerArgs=() ours=() theirs=() f t
  shift 2
  while [ "$1" != "--" ]; do
    peerArgs+=("$1")
    shift
  done
  shift
  for _ in 1 2 3 4 5; do
    if [ -n "$peerLabel" ] && [ -x "$LV2BENCH" ]; then theirs+=("$(peer "${peerArgs[@]}")"); fi
    ours+=("$(ferrolith "$@")")
  done
  f=$(median "${ours[@]}")
  printf "%-28s Ferrolith x%.1f (runs %s)" "$label" "$f" "$(printf "%.1f " "${ours[@]}")"
  if [ ${#theirs[@]} -gt 0 ]; then
    t=$(median "${theirs[@]}")
    printf "  %s x%.1f (runs %s)  ratio %.2f, of the fastest %.2f" "$peerLabel" "$t" \
      "$(printf "%.1f " "${theirs[@]}")" "$(echo "$f / $t" | bc -l)" \
      "$(echo "$(fastest "${ours[@]}") / $(fastest "${theirs[@]}")" | bc -l)"
  fi
  echo
}
LSP=http://lsp-plug.in/plugins/lv2/limiter_stereo
CALF=http://calf.sourceforge.net/plugins
saturation=(--set "OS mode=2x" --set "Clip0 sat power=1" --set "Clip0 sat drive=50")
setting "single band 1x" "LSP Limiter" $LSP -c g_in=3.98 -c ovs=0 -- --set "OS mode=Off"
setting "single band 2x" "LSP Limiter x2" $LSP -c g_in=3.98 -c ovs=11 -- --set "OS mode=2x"
setting "single band 4x" "LSP Limiter x4" $LSP -c g_in=3.98 -c ovs=15 -- --set "OS mode=4x"
setting "single band 8x" "LSP Limiter x8" $LSP -c g_in=3.98 -c ovs=19 -- --set "OS mode=8x"
setting "tube warm, drive 50 %, 2x" "Calf Saturator" $CALF/Saturator -c level_in=3.98 -- "${saturation[@]}" \
  --set "Clip0 sat type=Tube warm"
setting "tape warm, drive 50 %, 2x" "Calf Saturator" $CALF/Saturator -c level_in=3.98 -- "${saturation[@]}" \
  --set "Clip0 sat type=Tape warm"
setting "three bands IIR 4x" "Calf Multiband Limiter 4x" $CALF/MultibandLimiter -c level_in=3.98 -c oversampling=4 -- \
  --set "OS mode=4x" --set "Enable MB=On"
setting "single band 256x" "" -- --set "OS mode=256x"
uptime

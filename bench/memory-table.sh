#!/bin/bash
# Resident memory per instance, set-up time and the longest process() call around a factor
# switch, through the built bundle with tools/ferrolith-memory (48 kHz stereo, 64-bit samples,
# white noise at -6 dBFS).
# - memory: INSTANCES instances (default 8), each set up with the settings restored as a saved
#   state and fed 60 s of audio at 512-sample blocks on a thread of its own; the growth of the
#   process's resident memory divided by the instances. Single band at every factor, three bands
#   with the IIR crossover and with the linear-phase crossover at 1x, 8x and 256x; single band
#   at 1x with 8192-sample blocks.
# - set-up: setupProcessing and activation of one instance at 8192 and 65536-sample blocks.
# - switch: "OS mode" 8x -> 256x as automation, one instance, blocks of 512 at real-time pace
#   and unpaced; the longest process() call from the change on. Then, at real-time pace, the
#   linear-phase crossover switched on at every factor and "OS mode" Off -> every factor with it
#   on: the longest call and when the new sound is heard (the building, where under 0.5 s).
# - pages: the fresh pages the audio thread takes over 150 s of playing with no change, blocks
#   as fast as taken: single band at 1x and 8x, three bands with every stage clipping and
#   saturating at 1x.
#
# Usage: bench/memory-table.sh [BUILD_DIR]   (BUILD_DIR defaults to <repo>/build)
#        BUNDLE=PATH measures another bundle with the same tool.
set -eu
REPO=$(cd "$(dirname "$0")/.." && pwd)
B=${1:-$REPO/build}
TOOL=$B/tools/ferrolith-memory
[ -x "$TOOL" ] || { echo "no $TOOL: build the ferrolith-memory target first" >&2; exit 2; }
BUNDLE_ARGS=()
[ -n "${BUNDLE:-}" ] && BUNDLE_ARGS=(--bundle "$BUNDLE")
N=${INSTANCES:-8}

declare -A chains=(
  [single]=""
  [iir]="Enable MB=On"
  [linear]="Enable MB=On;MB linearphase mode=On"
)
per_instance() { sed -n 's/.*per instance \([0-9.]*\) MiB/\1/p'; }

printf "%-8s %-6s %-6s %14s\n" chain factor block "MiB/instance"
declare -A factors=(
  [single]="Off 2x 4x 8x 16x 32x 64x 128x 256x"
  [iir]="Off 8x 256x"
  [linear]="Off 8x 256x"
)
for chain in single iir linear; do
  for factor in ${factors[$chain]}; do
    args=(--set "OS mode=$factor")
    IFS=';' read -ra extra <<<"${chains[$chain]}"
    for setting in "${extra[@]}"; do [ -n "$setting" ] && args+=(--set "$setting"); done
    mib=$("$TOOL" memory "${BUNDLE_ARGS[@]}" --instances "$N" --seconds 60 --block 512 "${args[@]}" | per_instance)
    printf "%-8s %-6s %-6s %14s\n" "$chain" "$factor" 512 "$mib"
  done
done
mib=$("$TOOL" memory "${BUNDLE_ARGS[@]}" --instances "$N" --seconds 60 --block 8192 --set "OS mode=Off" | per_instance)
printf "%-8s %-6s %-6s %14s\n" single Off 8192 "$mib"
echo
for block in 8192 65536; do "$TOOL" setup "${BUNDLE_ARGS[@]}" --block "$block"; done
echo
"$TOOL" switch "${BUNDLE_ARGS[@]}" --set "OS mode=8x" --change "OS mode=256x"
"$TOOL" switch "${BUNDLE_ARGS[@]}" --set "OS mode=8x" --change "OS mode=256x" --unpaced
echo
for factor in Off 2x 4x 8x 16x 32x 64x 128x 256x; do
  printf "linear phase on at %s: " "$factor"
  "$TOOL" switch "${BUNDLE_ARGS[@]}" --set "OS mode=$factor" --set "Enable MB=On" --change "MB linearphase mode=On"
  from=Off
  [ "$factor" = Off ] && from=8x
  printf "%s -> %s with linear phase: " "$from" "$factor"
  "$TOOL" switch "${BUNDLE_ARGS[@]}" --set "OS mode=$from" --set "Enable MB=On" --set "MB linearphase mode=On" \
    --change "OS mode=$factor"
done
echo
"$TOOL" pages "${BUNDLE_ARGS[@]}" --set "OS mode=Off"
"$TOOL" pages "${BUNDLE_ARGS[@]}" --set "OS mode=8x"
stages=(--set "Enable MB=On")
for k in 0 1 2 3; do stages+=(--set "Clip$k input volume=12" --set "Clip$k sat power=On"); done
"$TOOL" pages "${BUNDLE_ARGS[@]}" "${stages[@]}"

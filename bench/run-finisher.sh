#!/bin/bash
# What the finisher (the final hard clip at the base rate) costs in aliasing and what it lets
# through as true peak, at each oversampling factor, through the built bundle:
#   1. sines of 15, 17 and 19 kHz at -1 dBFS (48 kHz, faded in and out), driven +6 dB into the
#      stage's hard clip at 0 dBFS: the strongest alias relative to the fundamental, finisher off
#      and on (every harmonic of these tones lies above 24 kHz, so every other component of the
#      output is aliasing);
#   2. 30 s of pink noise peaking at -6 dBFS driven +6 to +24 dB, and the demo drum loop (the
#      render tool's, peaking at 0 dBFS) driven +6 dB, into a 0 dBFS ceiling: sample peak and true
#      peak, finisher off and on;
#   3. the same pink noise at 8x with the finisher on under lower ceilings.
# Each render's output is measured by bench's ferrolith_signal_check from its second second on.
#
# Usage: bench/run-finisher.sh [BUILD_DIR]
#   BUILD_DIR defaults to <repo>/build; it must hold tools/ferrolith-render, the bundle and
#   bench/ferrolith_signal_check (cmake --build BUILD_DIR --target ferrolith-render
#   ferrolith_signal_check).
set -eu
REPO=$(cd "$(dirname "$0")/.." && pwd)
B=${1:-$REPO/build}
RENDER=$B/tools/ferrolith-render
CHECK=$B/bench/ferrolith_signal_check
for program in "$RENDER" "$CHECK"; do
  [ -x "$program" ] || { echo "no $program: build ferrolith-render and ferrolith_signal_check first" >&2; exit 2; }
done
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT

float=(-R -n -r 48000 -c 2 -b 32 -e floating-point)
for tone in 15000 17000 19000; do sox "${float[@]}" "$W/tone$tone.wav" synth 6 sine $tone gain -1 fade 0.5 6 0.5; done
sox "${float[@]}" "$W/pink.wav" synth 30 pinknoise gain -n -6 fade 0.5 30 0.5

# render IN [--set NAME=VALUE ...]: renders to $W/out.wav
render() { "$RENDER" "$1" "$W/out.wav" "${@:2}" >/dev/null; }
# field LABEL: the number after LABEL in the check's report of $W/out.wav (with --tone when given)
report() { "$CHECK" "$W/out.wav" --from 1 "$@"; }
field() { sed -n "s/^$1 \(-*[0-9.inf]*\).*/\1/p"; }

factors=(Off 2x 4x 8x 16x 32x)
echo "1. Strongest alias (dBc), sine at -1 dBFS driven +6 dB into a hard clip at 0 dBFS, finisher off / on"
printf "%-8s" "tone"; printf "%14s" "${factors[@]}"; echo
for tone in 15000 17000 19000; do
  printf "%-8s" "$tone"
  for os in "${factors[@]}"; do
    cell=""
    for finisher in Off On; do
      render "$W/tone$tone.wav" --set "OS mode=$os" --set "Finisher mode=$finisher" --set "Clip0 input volume=6"
      cell+="$(report --tone $tone | field "strongest alias")"
      [ $finisher = Off ] && cell+=" / "
    done
    printf "%14s" "$cell"
  done
  echo
done

peaks() {
  local out
  out=$(report)
  printf "%8s %10s %12s\n" "$(echo "$out" | field "sample peak")" "$(echo "$out" | field "true peak" | sed -n 1p)" \
    "$(echo "$out" | field "true peak" | sed -n 2p)"
}
echo
echo "2. Peaks over a 0 dBFS ceiling: sample peak (dBFS), true peak (dBTP: libebur128, 64x sinc)"
"$RENDER" --demo "$W/demo.wav" --set "Bypass mode=On" >/dev/null
# material, drive (dB), factor
for run in "pink 6 8x" "pink 12 8x" "pink 18 8x" "pink 24 8x" "pink 12 Off" "pink 12 2x" "pink 12 32x" \
  "demo 6 Off" "demo 6 8x"; do
  read -r material drive os <<<"$run"
  for finisher in Off On; do
    printf "%-5s +%-2s dB %-4s finisher %-3s " $material "$drive" $os $finisher
    render "$W/$material.wav" --set "OS mode=$os" --set "Finisher mode=$finisher" --set "Clip0 input volume=$drive"
    peaks
  done
done

echo
echo "3. Pink noise at 8x, finisher on, lower ceilings: sample peak, true peak (libebur128, 64x sinc)"
for ceiling in -1 -2 -3; do
  printf "ceiling %-3s " $ceiling
  render "$W/pink.wav" --set "OS mode=8x" --set "Finisher mode=On" --set "Clip0 input volume=12" \
    --set "Clip0 ceiling P=$ceiling"
  peaks
done

#pragma once
// Linkwitz-Riley low-pass and high-pass cascades as squared Butterworth designs: each Butterworth
// pole pair is used by two sections in a row, so the low-pass and the high-pass of one order at
// one frequency are both 6.02 dB down there and sum to a flat magnitude.

#include <cstdint>

#include "BiquadCascade.h"

namespace ferrolith {

// The quality of Butterworth pole pair k (1..8) of order index n (order 2(n + 1)); pairs beyond
// the order, and any n outside 0..7, use 1/sqrt(2).
double ButterworthPairQ(int orderIndex, int pair);

// Designs all sixteen sections: sections 2k-1 and 2k with pair k's quality.
void DesignCrossoverFilter(BiquadCascade& cascade, int32_t type, int orderIndex, double frequency_Hz, double rate_Hz);

// The sum of the Linkwitz-Riley low-pass and high-pass of one order index at one frequency is an
// all-pass with one second-order section per Butterworth pole pair: section k-1 with pair k's
// quality. It gives the same phase for a third of the sections.
void DesignCrossoverAllPass(BiquadCascade& cascade, int orderIndex, double frequency_Hz, double rate_Hz);

// Runs the orderIndex + 1 sections of such an all-pass (an order index of 0 or less runs one).
inline double ProcessCrossoverAllPass(BiquadCascade& cascade, int orderIndex, double x) {
  const int count = BiquadCascade::SectionsRun(orderIndex) / 2;
  for (int i = 0; i < count; ++i) x = ProcessBiquad(cascade.sections[static_cast<size_t>(i)], x);
  return x;
}

} // namespace ferrolith

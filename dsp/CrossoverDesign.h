#pragma once
// Linkwitz-Riley low-pass and high-pass cascades as squared Butterworth designs: each Butterworth
// pole pair is used by two sections in a row, so the low-pass and the high-pass of one order at
// one frequency are both 6.02 dB down there and sum to a flat magnitude.

#include <cstdint>

#include "BiquadCascade.h"

// The quality of Butterworth pole pair k (1..8) of order index n (order 2(n + 1)); pairs beyond
// the order, and any n outside 0..7, use 1/sqrt(2).
double ButterworthPairQ(int orderIndex, int pair);

// Designs all sixteen sections: sections 2k-1 and 2k with pair k's quality.
void DesignCrossoverFilter(BiquadCascade& cascade, int32_t type, int orderIndex, double frequency_Hz,
                           double rate_Hz);

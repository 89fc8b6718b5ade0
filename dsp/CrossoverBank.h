#pragma once
// Three-band IIR Linkwitz-Riley splitter for one channel, sample by sample, or for both channels
// through a run of samples. The low band also
// passes the all-pass that equals low-pass plus high-pass of crossover 2 (that split's phase), so
// that low + mid + high share one phase response and sum to a flat magnitude.

#include <array>
#include <cstdint>

#include "BiquadCascade.h"

struct CrossoverBands {
  double low = 0.0;
  double mid = 0.0;
  double high = 0.0;
};

struct CrossoverBank {
  BiquadCascade hp1;  // high-pass at crossover 1
  BiquadCascade lp1;  // low-pass at crossover 1
  BiquadCascade hp2;  // high-pass at crossover 2: mid / high
  BiquadCascade lp2;  // low-pass at crossover 2: mid / high
  BiquadCascade ap2;  // all-pass at crossover 2: phase match of the low band
  int32_t splitSlopeFlag = 0; // 1 for 48 dB/Oct, 0 for 24 dB/Oct
  CrossoverBands bands;

  // slopeIndex 0: 24 dB/Oct (two sections per cascade), above 0: 48 dB/Oct (four).
  CrossoverBands Split(int slopeIndex, double x);
};

// Split of each of count samples of both channels, the left through left and the right through
// right: the same results bit for bit, with both channels, and where the processor allows both
// cascades of one crossover, worked on side by side. bands[2k + c] receives band k (low, mid,
// high) of channel c (left, right); inputs and outputs must not overlap.
void SplitStereoRun(CrossoverBank& left, CrossoverBank& right, int slopeIndex, const double* inL,
                    const double* inR, int32_t count, const std::array<double*, 6>& bands);
// The same with 2-wide vectors only, as on processors without AVX (tests).
void SplitStereoRunInPairs(CrossoverBank& left, CrossoverBank& right, int slopeIndex,
                           const double* inL, const double* inR, int32_t count,
                           const std::array<double*, 6>& bands);

// Designs the six cascades; crossover frequencies are kept between 1 Hz and just below the
// Nyquist frequency of rate.
void SetupCrossoverBank(CrossoverBank& bank, int slopeIndex, double crossover1_Hz, double crossover2_Hz,
                        double rate_Hz);
// Clears state and designs of every section; the bank must be set up again before it is run.
void ResetCrossoverBank(CrossoverBank& bank);

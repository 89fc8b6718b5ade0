#pragma once
// One 2x down-sampling stage: each pair of input samples gives one output sample, the folded
// half-band taps on one sample of every pair and the centre tap on the other. Which sample of
// the pair is kept (the phase) decides whether the stage's delay lands on whole output samples;
// the resampler chooses it so that the round trip delay is an integer at the base rate.

#include <cstddef>
#include <vector>

#include "HalfBandDesign.h"

namespace resampler {

class HalfBandDownStage {
public:
  // phase 0 keeps the filter output at the first sample of each pair, 1 at the second.
  HalfBandDownStage(const HalfBandFilter& filter, int phase);

  // Consumes count samples (an odd one left over waits for the next call) and returns the number
  // of samples written to output, at most (count + 1) / 2.
  int Process(const double* input, int count, double* output);
  void Clear();
  size_t BytesUsed() const;

private:
  static constexpr int kChunk = 512;
  void ProcessPairs(const double* input, int pairs, double* output);

  const HalfBandFilter& mFilter;
  int mPhase;
  int mHistory;
  std::vector<double> mFilterStream; // history of 2T - 1, then the filtered sample of each pair
  std::vector<double> mCentreStream; // history of T, then the other sample of each pair
  std::vector<double> mAcc;
  bool mHasCarry = false;
  double mCarry = 0.0;
};

} // namespace resampler

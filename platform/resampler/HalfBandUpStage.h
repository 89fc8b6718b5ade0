#pragma once
// One 2x up-sampling stage: every input sample becomes two output samples, the even one from
// the folded half-band taps and the odd one from the centre tap (a plain delay).

#include <cstddef>
#include <vector>

#include "HalfBandDesign.h"

namespace resampler {

class HalfBandUpStage {
public:
  explicit HalfBandUpStage(const HalfBandFilter& filter);

  // Writes 2 x count samples to output.
  void Process(const double* input, int count, double* output);
  void Clear();
  size_t BytesUsed() const;

private:
  static constexpr int kChunk = 512;
  const HalfBandFilter& mFilter;
  int mHistory;
  std::vector<double> mStream; // history, then up to kChunk new samples
  std::vector<double> mAcc;
};

} // namespace resampler

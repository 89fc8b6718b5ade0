#pragma once
// One 2x up-sampling stage: every input sample becomes two output samples, the even one from
// the folded half-band taps and the odd one from the centre tap (a plain delay).
//
// The stream holds the history and the new samples in a buffer several chunks long: each call
// appends after the last and the history moves back to the front only when the end is reached,
// placed so that the new samples start a cache line.

#include <cstddef>
#include <vector>

#include "CacheLineAllocator.h"
#include "HalfBandDesign.h"
#include "HalfBandKernel.h"

namespace resampler {

class HalfBandUpStage {
public:
  explicit HalfBandUpStage(const HalfBandFilter& filter);

  // Writes 2 x count samples to output.
  void Process(const double* input, int count, double* output);
  // The same in two steps, so that an earlier stage can write its output where this one reads:
  // where count (at most kMaxCount) new samples go, then their 2 x count samples to output.
  static constexpr int kMaxCount = 1024;
  double* InputSpace(int count);
  void ProcessWritten(int count, double* output);
  void Clear();
  size_t BytesUsed() const;
  // The kernel build (the widest the processor runs unless set); one the processor lacks is ignored.
  void SetKernelPath(KernelPath path);

private:
  static constexpr int kChunk = kMaxCount + kSamplesPerLine; // and a line's room to place the history
  const HalfBandFilter& mFilter;
  int mHistory;
  int mLead;                                               // samples before the history after each move
  int mStart;                                              // where the history of the next call begins
  std::vector<double, CacheLineAllocator<double>> mStream; // history, then up to kChunk new samples
  KernelPath mPath = BestKernelPath();
};

} // namespace resampler

#include "HalfBandDownStage.h"

#include <algorithm>
#include <cstring>

#include "HalfBandKernel.h"

namespace resampler {

HalfBandDownStage::HalfBandDownStage(const HalfBandFilter& filter, int phase)
    : mFilter(filter), mPhase(phase), mHistory(2 * filter.halfLength - 1),
      mFilterStream(static_cast<size_t>(mHistory + kChunk), 0.0),
      mCentreStream(static_cast<size_t>(filter.halfLength + kChunk), 0.0), mAcc(kChunk, 0.0) {}

void HalfBandDownStage::Clear() {
  std::fill(mFilterStream.begin(), mFilterStream.end(), 0.0);
  std::fill(mCentreStream.begin(), mCentreStream.end(), 0.0);
  mHasCarry = false;
  mCarry = 0.0;
}

size_t HalfBandDownStage::BytesUsed() const {
  return sizeof(*this) + (mFilterStream.capacity() + mCentreStream.capacity() + mAcc.capacity()) * sizeof(double);
}

int HalfBandDownStage::Process(const double* input, int count, double* output) {
  int produced = 0;
  if (count <= 0) return 0;
  if (mHasCarry) {
    const double pair[2] = {mCarry, input[0]};
    ProcessPairs(pair, 1, output);
    mHasCarry = false;
    ++produced;
    ++input;
    --count;
  }
  const int pairs = count / 2;
  ProcessPairs(input, pairs, output + produced);
  produced += pairs;
  if (count % 2 != 0) {
    mHasCarry = true;
    mCarry = input[count - 1];
  }
  return produced;
}

void HalfBandDownStage::ProcessPairs(const double* input, int pairs, double* output) {
  const int t = mFilter.halfLength;
  double* f = mFilterStream.data();
  double* c = mCentreStream.data();
  // With phase 0 the centre tap reaches back T pairs, with phase 1 one pair less.
  const int centreOffset = mPhase;
  while (pairs > 0) {
    const int n = std::min(pairs, kChunk);
    for (int j = 0; j < n; ++j) {
      f[mHistory + j] = input[2 * j + mPhase];
      c[t + j] = input[2 * j + 1 - mPhase];
    }
    FoldedHalfBand(mFilter.sideTaps.data(), t, f, n, mAcc.data());
    for (int j = 0; j < n; ++j) output[j] = 0.5 * (mAcc[static_cast<size_t>(j)] + c[j + centreOffset]);
    std::memmove(f, f + n, static_cast<size_t>(mHistory) * sizeof(double));
    std::memmove(c, c + n, static_cast<size_t>(t) * sizeof(double));
    input += 2 * n;
    output += n;
    pairs -= n;
  }
}

} // namespace resampler

#include "HalfBandUpStage.h"

#include <algorithm>
#include <cstring>

#include "HalfBandKernel.h"

namespace resampler {

HalfBandUpStage::HalfBandUpStage(const HalfBandFilter& filter)
    : mFilter(filter), mHistory(2 * filter.halfLength - 1), mStream(static_cast<size_t>(mHistory + kChunk), 0.0),
      mAcc(kChunk, 0.0) {}

void HalfBandUpStage::Clear() { std::fill(mStream.begin(), mStream.end(), 0.0); }

size_t HalfBandUpStage::BytesUsed() const {
  return sizeof(*this) + (mStream.capacity() + mAcc.capacity()) * sizeof(double);
}

void HalfBandUpStage::Process(const double* input, int count, double* output) {
  const int t = mFilter.halfLength;
  double* s = mStream.data();
  while (count > 0) {
    const int n = std::min(count, kChunk);
    std::memcpy(s + mHistory, input, static_cast<size_t>(n) * sizeof(double));
    FoldedHalfBand(mFilter.sideTaps.data(), t, s, n, mAcc.data());
    for (int j = 0; j < n; ++j) {
      output[2 * j] = mAcc[static_cast<size_t>(j)];
      output[2 * j + 1] = s[j + t]; // the centre tap, 1/2 doubled by the up-sampling gain
    }
    std::memmove(s, s + n, static_cast<size_t>(mHistory) * sizeof(double));
    input += n;
    output += 2 * n;
    count -= n;
  }
}

} // namespace resampler

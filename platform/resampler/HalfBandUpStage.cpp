#include "HalfBandUpStage.h"

#include <algorithm>
#include <cstring>

#include "HalfBandKernel.h"

namespace resampler {

HalfBandUpStage::HalfBandUpStage(const HalfBandFilter& filter_)
    : filter(filter_), history(2 * filter_.halfLength - 1),
      stream(static_cast<size_t>(history + kChunk), 0.0), acc(kChunk, 0.0) {}

void HalfBandUpStage::Clear() { std::fill(stream.begin(), stream.end(), 0.0); }

size_t HalfBandUpStage::BytesUsed() const {
  return sizeof(*this) + (stream.capacity() + acc.capacity()) * sizeof(double);
}

void HalfBandUpStage::Process(const double* input, int count, double* output) {
  const int t = filter.halfLength;
  double* s = stream.data();
  while (count > 0) {
    const int n = std::min(count, kChunk);
    std::memcpy(s + history, input, static_cast<size_t>(n) * sizeof(double));
    FoldedHalfBand(filter.sideTaps.data(), t, s, n, acc.data());
    for (int j = 0; j < n; ++j) {
      output[2 * j] = acc[static_cast<size_t>(j)];
      output[2 * j + 1] = s[j + t]; // the centre tap, 1/2 doubled by the up-sampling gain
    }
    std::memmove(s, s + n, static_cast<size_t>(history) * sizeof(double));
    input += n;
    output += 2 * n;
    count -= n;
  }
}

} // namespace resampler

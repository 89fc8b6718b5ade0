#include "HalfBandDownStage.h"

#include <algorithm>
#include <cstring>

#include "HalfBandKernel.h"

namespace resampler {

HalfBandDownStage::HalfBandDownStage(const HalfBandFilter& filter_, int phase_)
    : filter(filter_), phase(phase_), history(2 * filter_.halfLength - 1),
      filterStream(static_cast<size_t>(history + kChunk), 0.0),
      centreStream(static_cast<size_t>(filter_.halfLength + kChunk), 0.0), acc(kChunk, 0.0) {}

void HalfBandDownStage::Clear() {
  std::fill(filterStream.begin(), filterStream.end(), 0.0);
  std::fill(centreStream.begin(), centreStream.end(), 0.0);
  hasCarry = false;
  carry = 0.0;
}

size_t HalfBandDownStage::BytesUsed() const {
  return sizeof(*this) +
         (filterStream.capacity() + centreStream.capacity() + acc.capacity()) * sizeof(double);
}

int HalfBandDownStage::Process(const double* input, int count, double* output) {
  int produced = 0;
  if (count <= 0) return 0;
  if (hasCarry) {
    const double pair[2] = {carry, input[0]};
    ProcessPairs(pair, 1, output);
    hasCarry = false;
    ++produced;
    ++input;
    --count;
  }
  const int pairs = count / 2;
  ProcessPairs(input, pairs, output + produced);
  produced += pairs;
  if (count % 2 != 0) {
    hasCarry = true;
    carry = input[count - 1];
  }
  return produced;
}

void HalfBandDownStage::ProcessPairs(const double* input, int pairs, double* output) {
  const int t = filter.halfLength;
  double* f = filterStream.data();
  double* c = centreStream.data();
  // With phase 0 the centre tap reaches back T pairs, with phase 1 one pair less.
  const int centreOffset = phase;
  while (pairs > 0) {
    const int n = std::min(pairs, kChunk);
    for (int j = 0; j < n; ++j) {
      f[history + j] = input[2 * j + phase];
      c[t + j] = input[2 * j + 1 - phase];
    }
    FoldedHalfBand(filter.sideTaps.data(), t, f, n, acc.data());
    for (int j = 0; j < n; ++j)
      output[j] = 0.5 * (acc[static_cast<size_t>(j)] + c[j + centreOffset]);
    std::memmove(f, f + n, static_cast<size_t>(history) * sizeof(double));
    std::memmove(c, c + n, static_cast<size_t>(t) * sizeof(double));
    input += 2 * n;
    output += n;
    pairs -= n;
  }
}

} // namespace resampler

#include "SteppedFFT.h"

#include <algorithm>
#include <bit>

#include "ComplexFFT.h"

namespace ferrolith {

namespace {
// Transforms up to this size run whole (they fit the first-level cache); passes of larger ones
// run in slices of this many butterflies.
constexpr int32_t kWholeSize = 1024;
constexpr int32_t kPassSlice = 1024;
} // namespace

void SteppedFFT::Plan(int32_t size, int32_t inverse) {
  mSteps.clear();
  mSize = size;
  mInverse = inverse;
  if (inverse != 0) AddInverse(0, size);
  else AddForward(0, size);
  mTotalCost = 0;
  for (const auto& step : mSteps) mTotalCost += step.cost;
}

// The order of ComplexFFT's recursion: the forward transform's pass comes before its three
// smaller transforms, the inverse's after them.
void SteppedFFT::AddForward(int32_t offset, int32_t size) {
  if (size <= kWholeSize) {
    AddWhole(offset, size);
    return;
  }
  const int32_t q = size / 4;
  AddPass(offset, size);
  AddForward(offset + 2 * q, q);
  AddForward(offset + 3 * q, q);
  AddForward(offset, 2 * q);
}

void SteppedFFT::AddInverse(int32_t offset, int32_t size) {
  if (size <= kWholeSize) {
    AddWhole(offset, size);
    return;
  }
  const int32_t q = size / 4;
  AddInverse(offset, 2 * q);
  AddInverse(offset + 2 * q, q);
  AddInverse(offset + 3 * q, q);
  AddPass(offset, size);
}

void SteppedFFT::AddPass(int32_t offset, int32_t size) {
  for (int32_t first = 0; first < size / 4; first += kPassSlice) {
    const int32_t end = std::min(first + kPassSlice, size / 4);
    mSteps.push_back({offset, size, first, end, 4 * static_cast<int64_t>(end - first)});
  }
}

// A split-radix transform of n points touches about 2/3 n log2 n of them.
void SteppedFFT::AddWhole(int32_t offset, int32_t size) {
  const int64_t log2 = std::bit_width(static_cast<uint32_t>(size)) - 1;
  mSteps.push_back({offset, size, 0, 0, std::max<int64_t>(1, 2 * static_cast<int64_t>(size) * log2 / 3)});
}

void SteppedFFT::Run(double* buffer, int32_t step) const {
  const Step& s = mSteps[static_cast<size_t>(step)];
  double* at = buffer + 2 * static_cast<size_t>(s.offset);
  if (s.end == 0) ComplexFFT(at, s.size, mInverse);
  else ComplexFFTPass(at, s.size, mInverse, s.first, s.end);
}

} // namespace ferrolith

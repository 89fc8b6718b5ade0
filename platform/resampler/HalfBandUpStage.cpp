/*
 * Runs one 2x up-sampling stage over a linear stream, where each call's new samples sit right
 * after the 2T - 1 history samples. HalfBandUp reads that history and the new samples, and then
 * the start moves on by the count. When a block would run past kChunk, InputSpace first moves the
 * history back to the lead. So a count given to InputSpace must be written and passed to
 * ProcessWritten before InputSpace is called again.
 */
#include "HalfBandUpStage.h"

#include <algorithm>
#include <cstring>

namespace resampler {

HalfBandUpStage::HalfBandUpStage(const HalfBandFilter& filter)
    : mFilter(filter), mHistory(2 * filter.halfLength - 1), mLead(LeadBeforeHistory(mHistory)), mStart(mLead),
      mStream(static_cast<size_t>(mHistory + kChunk), 0.0) {}

void HalfBandUpStage::Clear() {
  std::fill(mStream.begin(), mStream.end(), 0.0);
  mStart = mLead;
}

size_t HalfBandUpStage::BytesUsed() const { return sizeof(*this) + mStream.capacity() * sizeof(double); }

void HalfBandUpStage::SetKernelPath(KernelPath path) {
  if (KernelPathAvailable(path)) mPath = path;
}

void HalfBandUpStage::Process(const double* input, int count, double* output) {
  while (count > 0) {
    const int n = std::min(count, kMaxCount);
    std::memcpy(InputSpace(n), input, static_cast<size_t>(n) * sizeof(double));
    ProcessWritten(n, output);
    input += n;
    output += 2 * n;
    count -= n;
  }
}

double* HalfBandUpStage::InputSpace(int count) {
  if (mStart + count > kChunk) {
    // The source and target can overlap when mStart is only a little past mLead, so this uses
    // memmove.
    std::memmove(mStream.data() + mLead, mStream.data() + mStart, static_cast<size_t>(mHistory) * sizeof(double));
    mStart = mLead;
  }
  return mStream.data() + mStart + mHistory;
}

void HalfBandUpStage::ProcessWritten(int count, double* output) {
  // Passing mStart as before lets the kernel also read every sample ahead of the history.
  HalfBandUp(mPath, mFilter.sideTaps.data(), mFilter.halfLength, mStream.data() + mStart, mStart, count, output);
  mStart += count;
}

} // namespace resampler

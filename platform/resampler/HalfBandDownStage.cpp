#include "HalfBandDownStage.h"

#include <algorithm>
#include <cstring>

namespace resampler {

HalfBandDownStage::HalfBandDownStage(const HalfBandFilter& filter, int phase)
    : mFilter(filter), mPhase(phase), mHistory(2 * filter.halfLength - 1), mFilterLead(LeadBeforeHistory(mHistory)),
      mCentreLead(LeadBeforeHistory(filter.halfLength)),
      mFilterStream(static_cast<size_t>(mHistory + kStreamPairs), 0.0),
      mCentreStream(static_cast<size_t>(filter.halfLength + kStreamPairs), 0.0) {}

void HalfBandDownStage::Clear() {
  std::fill(mFilterStream.begin(), mFilterStream.end(), 0.0);
  std::fill(mCentreStream.begin(), mCentreStream.end(), 0.0);
  mStart = 0;
  mWaiting = 0;
  mHasCarry = false;
  mCarry = 0.0;
}

void HalfBandDownStage::SetKernelPath(KernelPath path) {
  if (KernelPathAvailable(path)) mPath = path;
}

size_t HalfBandDownStage::BytesUsed() const {
  return sizeof(*this) + (mFilterStream.capacity() + mCentreStream.capacity()) * sizeof(double);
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
  while (pairs > 0) {
    const int n = std::min(pairs, kMaxPairs);
    Reserve(n);
    Append(input, n);
    Filter(n, output);
    input += 2 * n;
    output += n;
    pairs -= n;
  }
}

void HalfBandDownStage::Reserve(int pairs) {
  if (mStart + mWaiting + pairs <= kMaxPairs) return;
  std::memmove(mFilterStream.data() + mFilterLead, FilterStart(),
               static_cast<size_t>(mHistory + mWaiting) * sizeof(double));
  std::memmove(mCentreStream.data() + mCentreLead, CentreStart(),
               static_cast<size_t>(mFilter.halfLength + mWaiting) * sizeof(double));
  mStart = 0;
}

void HalfBandDownStage::Append(const double* input, int pairs) {
  SplitPairs(mPath, input, pairs, mPhase, FilterInput(), CentreInput());
  mWaiting += pairs;
}

// With phase 0 the centre tap reaches back T pairs, with phase 1 one pair less.
void HalfBandDownStage::Filter(int pairs, double* output) {
  HalfBandDown(mPath, mFilter.sideTaps.data(), mFilter.halfLength, FilterStart(), mFilterLead + mStart,
               CentreStart() + mPhase, pairs, output);
  mStart += pairs;
  mWaiting -= pairs;
}

void HalfBandDownStage::FilterInto(int pairs, HalfBandDownStage& next) {
  HalfBandDownSplit(mPath, mFilter.sideTaps.data(), mFilter.halfLength, FilterStart(), mFilterLead + mStart,
                    CentreStart() + mPhase, pairs, next.mPhase, next.FilterInput(), next.CentreInput());
  next.mWaiting += pairs / 2;
  mStart += pairs;
  mWaiting -= pairs;
}

// The first 2T - 1 outputs read the history, so they come from the streams, and two more (whole
// pairs of outputs, and up to three input pairs before the rest that the kernel may read to start
// its loads on whole cache lines); the later ones read only pairs of input. The streams then take
// the last 2T - 1 pairs as the history of the next call.
void HalfBandDownStage::FilterPairsInto(const double* input, int pairs, HalfBandDownStage& next) {
  const int head = mHistory + 3;
  if (mWaiting != 0 || !DownPairsAvailable(mPath, mFilter.halfLength) || pairs < head + mHistory) {
    Reserve(pairs);
    Append(input, pairs);
    FilterInto(pairs, next);
    return;
  }
  Reserve(head);
  Append(input, head);
  FilterInto(head, next);
  const int direct = pairs - head;
  HalfBandDownPairsSplit(mPath, mFilter.sideTaps.data(), mFilter.halfLength, input + 2 * (head - mHistory),
                         head - mHistory, direct, mPhase, next.mPhase, next.FilterInput(), next.CentreInput());
  next.mWaiting += direct / 2;
  Reserve(mHistory);
  Append(input + 2 * (pairs - mHistory), mHistory);
  mStart += mHistory;
  mWaiting -= mHistory;
}

} // namespace resampler

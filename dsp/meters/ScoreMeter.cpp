#include "ScoreMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "DspMath.h"
#include "LargePages.h"
#include "PairLevelChains.h"
#include "ScoreMeterLanes.h"

namespace ferrolith {

ScoreMeter::Buckets ScoreMeter::BucketsFor(double rate) {
  const int32_t windowLength = std::max<int32_t>(1, static_cast<int32_t>(0.4 * rate));
  const int32_t bucketLength = (windowLength + kMaxBuckets - 1) / kMaxBuckets;
  return {windowLength, bucketLength, windowLength / bucketLength};
}

void ScoreMeter::Init(double rate) {
  const Buckets buckets = BucketsFor(rate);
  mWindowLength = buckets.windowLength;
  mHopLength = std::max<int32_t>(1, static_cast<int32_t>(0.1 * rate));
  mBucketLength = buckets.bucketLength;
  mWholeBuckets = buckets.wholeBuckets;
  mRemainder = mWindowLength - mWholeBuckets * mBucketLength;
  mInverseBucketLength = 1.0 / mBucketLength;
  // K whole buckets plus the one partly inside the window. Room for the most any rate needs is
  // kept, so that a later Init for another rate (a change of oversampling while the stream
  // runs) allocates nothing; only the buckets a meter reaches become resident.
  if (mBuckets.capacity() == 0) mBuckets.Reserve(static_cast<std::size_t>(kMaxBuckets) + 1);
  mBuckets.Resize(static_cast<std::size_t>(mWholeBuckets) + 1);
  // The history's length is the same at every rate: it is allocated once, and left unfilled
  // (ResetState), so its pages are only taken as the hops come near them (HistoryRoomAhead).
  if (!mHistory) mHistory = std::make_unique_for_overwrite<double[]>(kHistoryLength);
  ResetState();
}

WorkRoom ScoreMeter::RoomFor(double rate) const {
  const auto slots = std::min(static_cast<std::size_t>(BucketsFor(rate).wholeBuckets) + 1, mBuckets.capacity());
  return {mBuckets.data(), mBuckets.data() ? slots * sizeof(double) : 0};
}

WorkRoom ScoreMeter::HistoryRoomAhead() const {
  if (!mHistory) return {};
  const auto start = reinterpret_cast<std::uintptr_t>(mHistory.get());
  const std::uintptr_t end = start + kHistoryLength * sizeof(double);
  const auto next = reinterpret_cast<std::uintptr_t>(mHistory.get() + mHistoryIndex);
  const std::uintptr_t first = std::max(start, next & ~(kPageBytes - 1));
  const std::uintptr_t last = std::min(end, ((next + kHistoryAhead * sizeof(double)) & ~(kPageBytes - 1)) + kPageBytes);
  return {mHistory.get() + (first - start) / sizeof(double), last - first};
}

void ScoreMeter::Clear() {
  mBuckets.Zero();
  ResetState();
}

// The bucket ring is read before it is written (it starts as silence); the history is not: an
// entry is read only once the index has wrapped past it, so a reset index is all it needs.
void ScoreMeter::ResetState() {
  mBucketPos = 0;
  mWholeSum = 0.0;
  mCurrentSum = 0.0;
  mCurrentCount = 0;
  mWindowSum = 0.0;
  mMaxWindowSum = 0.0;
  mHopCounter = 0;
  mHistoryIndex = 0;
  mHistoryWrapped = false;
  mHistorySum = 0.0;
  mIntegratedMean = 0.0;
}

std::size_t ScoreMeter::MemoryBytes() const {
  return (mBuckets.capacity() + (mHistory ? kHistoryLength : 0)) * sizeof(double);
}

// AddSample's exact-window steps with the running state in registers.
class ScoreMeter::ExactRun {
public:
  explicit ExactRun(ScoreMeter& m)
      : mMeter(m), mSlots(m.mBuckets.data()), mPosition(m.mBucketPos), mSum(m.mWholeSum), mMaxSum(m.mMaxWindowSum),
        mHopCounter(m.mHopCounter) {}
  void Add(double v) {
    const double a = std::isfinite(v) ? std::fabs(v) : 0.0;
    const int32_t next = mMeter.NextIndex(mPosition);
    mSum = dspmath::Max(0.0, mSum + a - mSlots[next]);
    mSlots[mPosition] = a;
    mPosition = next;
    mMaxSum = dspmath::Max(mMaxSum, mSum);
    if (++mHopCounter >= mMeter.mHopLength) {
      mHopCounter = 0;
      if (mMeter.integrating) mMeter.UpdateHistory(mSum / mMeter.mWindowLength);
    }
  }
  // Steps before the ring wraps or a hop falls due: AddPlain takes them without those checks.
  int32_t PlainSteps() const { return std::min(mMeter.mWholeBuckets - mPosition, mMeter.mHopLength - 1 - mHopCounter); }
  void AddPlain(double v) {
    const double a = std::isfinite(v) ? std::fabs(v) : 0.0;
    mSum = dspmath::Max(0.0, mSum + a - mSlots[mPosition + 1]);
    mSlots[mPosition] = a;
    ++mPosition;
    mMaxSum = dspmath::Max(mMaxSum, mSum);
    ++mHopCounter;
  }
  void Finish() {
    mMeter.mBucketPos = mPosition;
    mMeter.mWholeSum = mSum;
    mMeter.mWindowSum = mSum;
    mMeter.mMaxWindowSum = mMaxSum;
    mMeter.mHopCounter = mHopCounter;
  }

private:
  ScoreMeter& mMeter;
  double* const mSlots;
  int32_t mPosition;
  double mSum;
  double mMaxSum;
  int32_t mHopCounter;
};

// AddToBuckets with the running state in registers.
class ScoreMeter::BucketRun {
public:
  explicit BucketRun(ScoreMeter& m)
      : mMeter(m), mBuckets(m.mBuckets.data()), mPosition(m.mBucketPos), mWholeSum(m.mWholeSum),
        mCurrentSum(m.mCurrentSum), mCurrentCount(m.mCurrentCount), mWindowSum(m.mWindowSum), mMaxSum(m.mMaxWindowSum),
        mHopCounter(m.mHopCounter) {}
  void Add(double v) {
    const double a = std::isfinite(v) ? std::fabs(v) : 0.0;
    mCurrentSum += a;
    if (++mCurrentCount == mMeter.mBucketLength) {
      const int32_t next = mMeter.NextIndex(mPosition);
      mWholeSum = dspmath::Max(0.0, mWholeSum + mCurrentSum - mBuckets[next]);
      mBuckets[mPosition] = mCurrentSum;
      mPosition = next;
      mCurrentSum = 0.0;
      mCurrentCount = 0;
    }
    // The window is the current partial bucket, K whole buckets and the share of one more
    // bucket that fills it up to N samples; that share may be negative when the partial bucket
    // already holds more than the remainder. With the write position p in a ring of K + 1,
    // bucket K + 1 back sits at p and bucket K back at p + 1.
    double sum = mCurrentSum + mWholeSum;
    const int32_t extra = mMeter.mRemainder - mCurrentCount;
    if (extra > 0) {
      sum += mBuckets[mPosition] * extra * mMeter.mInverseBucketLength;
    } else if (extra < 0) {
      sum += mBuckets[mMeter.NextIndex(mPosition)] * extra * mMeter.mInverseBucketLength;
    }
    mWindowSum = dspmath::Max(0.0, sum);
    mMaxSum = dspmath::Max(mMaxSum, mWindowSum);
    if (++mHopCounter >= mMeter.mHopLength) {
      mHopCounter = 0;
      if (mMeter.integrating) mMeter.UpdateHistory(mWindowSum / mMeter.mWindowLength);
    }
  }
  void Finish() {
    mMeter.mBucketPos = mPosition;
    mMeter.mWholeSum = mWholeSum;
    mMeter.mCurrentSum = mCurrentSum;
    mMeter.mCurrentCount = mCurrentCount;
    mMeter.mWindowSum = mWindowSum;
    mMeter.mMaxWindowSum = mMaxSum;
    mMeter.mHopCounter = mHopCounter;
  }

private:
  ScoreMeter& mMeter;
  double* const mBuckets;
  int32_t mPosition;
  double mWholeSum;
  double mCurrentSum;
  int32_t mCurrentCount;
  double mWindowSum;
  double mMaxSum;
  int32_t mHopCounter;
};

void ScoreMeter::AddToBuckets(double v) {
  if (mBuckets.empty()) return;
  BucketRun run(*this);
  run.Add(v);
  run.Finish();
}

bool ScoreMeter::IsExact() const { return mBucketLength == 1 && !mBuckets.empty(); }
bool ScoreMeter::IsBucketed() const { return mBucketLength != 1 && !mBuckets.empty(); }

void ScoreMeter::AddSamples(const double* v, int32_t count) {
  if (IsBucketed()) {
    BucketRun run(*this);
    for (int32_t i = 0; i < count; ++i) run.Add(v[i]);
    run.Finish();
    return;
  }
  if (!IsExact()) return;
  ExactRun run(*this);
  for (int32_t i = 0; i < count;) {
    const int32_t plain = std::min(count - i, run.PlainSteps());
    if (plain <= 0) run.Add(v[i++]);
    for (const int32_t end = i + std::max(0, plain); i < end; ++i) run.AddPlain(v[i]);
  }
  run.Finish();
}

void ScoreMeter::AddSamples(ScoreMeter& first, const double* firstValues, ScoreMeter& second,
                            const double* secondValues, int32_t count) {
  if (&first == &second) {
    first.AddSamples(firstValues, count);
    second.AddSamples(secondValues, count);
    return;
  }
  if (first.IsBucketed() && second.IsBucketed()) {
    BucketRun a(first);
    BucketRun b(second);
    for (int32_t i = 0; i < count; ++i) {
      a.Add(firstValues[i]);
      b.Add(secondValues[i]);
    }
    a.Finish();
    b.Finish();
    return;
  }
  if (!first.IsExact() || !second.IsExact()) {
    first.AddSamples(firstValues, count);
    second.AddSamples(secondValues, count);
    return;
  }
  ExactRun a(first);
  ExactRun b(second);
  for (int32_t i = 0; i < count;) {
    const int32_t plain = std::min({count - i, a.PlainSteps(), b.PlainSteps()});
    if (plain <= 0) {
      a.Add(firstValues[i]);
      b.Add(secondValues[i]);
      ++i;
    }
    for (const int32_t end = i + std::max(0, plain); i < end; ++i) {
      a.AddPlain(firstValues[i]);
      b.AddPlain(secondValues[i]);
    }
  }
  a.Finish();
  b.Finish();
}

void ScoreMeter::AddSamples(const std::array<ScoreMeter*, 4>& meters, const std::array<const double*, 4>& values,
                            int32_t count) {
  AddSamples(BestVectorPath(), meters, values, count);
}

void ScoreMeter::AddSamples(VectorPath path, const std::array<ScoreMeter*, 4>& meters,
                            const std::array<const double*, 4>& values, int32_t count, PairLevelChains* chains) {
  if (path != VectorPath::kPortable && AddScoreMeterLanes(path, meters, values, count, chains)) return;
  AddSamples(*meters[0], values[0], *meters[1], values[1], count);
  AddSamples(*meters[2], values[2], *meters[3], values[3], count);
  if (chains != nullptr) chains->StepAlone();
}

void ScoreMeter::UpdateHistory(double v) {
  const double level = std::fabs(v) <= 4.667e-15 ? -144.0 : std::log(v) * 4.342944819 - 0.691;
  if (level >= -144.0) {
    if (mHistoryWrapped) mHistorySum -= mHistory[mHistoryIndex];
    if (mHistorySum < 0.0) mHistorySum = 0.0;
    mHistorySum += v;
    mHistory[mHistoryIndex] = v;
    ++mHistoryIndex;
  }
  const int32_t n = mHistoryWrapped ? kHistoryLength : mHistoryIndex;
  if (n > 0) mIntegratedMean = mHistorySum / n;
  if (mHistoryIndex >= kHistoryLength) {
    mHistoryIndex = 0;
    mHistoryWrapped = true;
  }
}

} // namespace ferrolith

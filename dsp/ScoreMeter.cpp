/*
 * Tracks a sliding sum of absolute sample values over a 0.4 s window and the largest such sum
 * seen. While integrating is set, it also keeps a ring of window means taken every 0.1 s hop,
 * whose average is integratedMean_. Init sizes everything for a rate; before it every add path
 * returns without effect. When the window fits in kMaxBuckets one-sample buckets the sum is exact;
 * otherwise samples are summed into buckets and the window edge is interpolated. ExactRun and
 * BucketRun copy the running state into locals for a run of samples and write it back in Finish,
 * so at most one of them may be open on a meter at a time.
 */
#include "ScoreMeter.h"

#include <algorithm>
#include <cmath>

#include "DspMath.h"
#include "ScoreMeterLanes.h"

void ScoreMeter::Init(double rate) {
  // Example at 48000: N = 19200 window samples and a hop of 4800. Both are at least 1 for any
  // rate.
  windowLength_ = std::max<int32_t>(1, static_cast<int32_t>(0.4 * rate));
  hopLength_ = std::max<int32_t>(1, static_cast<int32_t>(0.1 * rate));
  // Rounds up, so the count K of whole buckets never exceeds kMaxBuckets. When N <= kMaxBuckets
  // the bucket length is 1 and the remainder 0, and the exact path is used.
  bucketLength_ = (windowLength_ + kMaxBuckets - 1) / kMaxBuckets;
  wholeBuckets_ = windowLength_ / bucketLength_;
  // These are the samples of N not covered by whole buckets, from 0 to bucketLength_ - 1;
  // BucketRun fills them with a share of one more bucket.
  remainder_ = windowLength_ - wholeBuckets_ * bucketLength_;
  inverseBucketLength_ = 1.0 / bucketLength_;
  // K whole buckets plus the one partly inside the window. Room for the most any rate needs is
  // kept, so that a later Init for another rate (a change of oversampling while the stream
  // runs) allocates nothing.
  buckets_.reserve(static_cast<std::size_t>(kMaxBuckets) + 1);
  buckets_.assign(static_cast<std::size_t>(wholeBuckets_) + 1, 0.0);
  history_.assign(kHistoryLength, 0.0);
  Clear();
}

// Zeroes the sums, rings and positions but keeps the sizes set by Init and the integrating flag.
void ScoreMeter::Clear() {
  std::fill(buckets_.begin(), buckets_.end(), 0.0);
  std::fill(history_.begin(), history_.end(), 0.0);
  bucketPos_ = 0;
  wholeSum_ = 0.0;
  currentSum_ = 0.0;
  currentCount_ = 0;
  windowSum_ = 0.0;
  maxWindowSum_ = 0.0;
  hopCounter_ = 0;
  historyIndex_ = 0;
  historyWrapped_ = false;
  historySum_ = 0.0;
  integratedMean_ = 0.0;
}

// Counts reserved capacity rather than size, so the kMaxBuckets + 1 reserve is included.
std::size_t ScoreMeter::MemoryBytes() const {
  return (buckets_.capacity() + history_.capacity()) * sizeof(double);
}

// AddSample's exact-window steps with the running state in registers.
class ScoreMeter::ExactRun {
public:
  explicit ExactRun(ScoreMeter& m)
      : m_(m), slots_(m.buckets_.data()), position_(m.bucketPos_), sum_(m.wholeSum_),
        maxSum_(m.maxWindowSum_), hopCounter_(m.hopCounter_) {}
  void Add(double v) {
    // Non-finite input counts as 0, so a NaN or infinity never enters the running sum.
    const double a = std::isfinite(v) ? std::fabs(v) : 0.0;
    // With one-sample buckets the ring holds N + 1 slots, and the slot after the write position
    // holds the sample N back, the one leaving the window.
    const int32_t next = m_.NextIndex(position_);
    // Clamped at 0 so that rounding drift from the repeated add and subtract never leaves a small
    // negative sum.
    sum_ = dspmath::Max(0.0, sum_ + a - slots_[next]);
    slots_[position_] = a;
    position_ = next;
    maxSum_ = dspmath::Max(maxSum_, sum_);
    if (++hopCounter_ >= m_.hopLength_) {
      hopCounter_ = 0;
      if (m_.integrating) m_.UpdateHistory(sum_ / m_.windowLength_);
    }
  }
  // Steps before the ring wraps or a hop falls due: AddPlain takes them without those checks.
  int32_t PlainSteps() const {
    // Example: K = 19200, position 100, hop 4800 and counter 4790 give 9 plain steps, after which
    // the next Add fires the hop. The first term stops at the last slot because AddPlain reads
    // position + 1 without wrapping.
    return std::min(m_.wholeBuckets_ - position_, m_.hopLength_ - 1 - hopCounter_);
  }
  void AddPlain(double v) {
    const double a = std::isfinite(v) ? std::fabs(v) : 0.0;
    sum_ = dspmath::Max(0.0, sum_ + a - slots_[position_ + 1]);
    slots_[position_] = a;
    ++position_;
    maxSum_ = dspmath::Max(maxSum_, sum_);
    ++hopCounter_;
  }
  // Must be called after the last add of a run; without it the meter keeps its state from before
  // the run.
  void Finish() {
    m_.bucketPos_ = position_;
    m_.wholeSum_ = sum_;
    m_.windowSum_ = sum_;
    m_.maxWindowSum_ = maxSum_;
    m_.hopCounter_ = hopCounter_;
  }

private:
  ScoreMeter& m_;
  double* const slots_;
  int32_t position_;
  double sum_;
  double maxSum_;
  int32_t hopCounter_;
};

// AddToBuckets with the running state in registers.
class ScoreMeter::BucketRun {
public:
  explicit BucketRun(ScoreMeter& m)
      : m_(m), buckets_(m.buckets_.data()), position_(m.bucketPos_), wholeSum_(m.wholeSum_),
        currentSum_(m.currentSum_), currentCount_(m.currentCount_), windowSum_(m.windowSum_),
        maxSum_(m.maxWindowSum_), hopCounter_(m.hopCounter_) {}
  void Add(double v) {
    const double a = std::isfinite(v) ? std::fabs(v) : 0.0;
    currentSum_ += a;
    // A full bucket enters the ring the same way a sample does in ExactRun.
    if (++currentCount_ == m_.bucketLength_) {
      const int32_t next = m_.NextIndex(position_);
      wholeSum_ = dspmath::Max(0.0, wholeSum_ + currentSum_ - buckets_[next]);
      buckets_[position_] = currentSum_;
      position_ = next;
      currentSum_ = 0.0;
      currentCount_ = 0;
    }
    // The window is the current partial bucket, K whole buckets and the share of one more
    // bucket that fills it up to N samples; that share may be negative when the partial bucket
    // already holds more than the remainder. With the write position p in a ring of K + 1,
    // bucket K + 1 back sits at p and bucket K back at p + 1.
    double sum = currentSum_ + wholeSum_;
    const int32_t extra = m_.remainder_ - currentCount_;
    // Example: N = 10 in buckets of 3, so K = 3 and the remainder is 1. With 0 samples in the
    // partial bucket, a third of the bucket K + 1 back is added, covering 9 + 1 samples; with 2
    // samples it is 2 + 9, less a third of the bucket K back.
    if (extra > 0) {
      sum += buckets_[position_] * extra * m_.inverseBucketLength_;
    } else if (extra < 0) {
      sum += buckets_[m_.NextIndex(position_)] * extra * m_.inverseBucketLength_;
    }
    windowSum_ = dspmath::Max(0.0, sum);
    maxSum_ = dspmath::Max(maxSum_, windowSum_);
    if (++hopCounter_ >= m_.hopLength_) {
      hopCounter_ = 0;
      if (m_.integrating) m_.UpdateHistory(windowSum_ / m_.windowLength_);
    }
  }
  void Finish() {
    m_.bucketPos_ = position_;
    m_.wholeSum_ = wholeSum_;
    m_.currentSum_ = currentSum_;
    m_.currentCount_ = currentCount_;
    m_.windowSum_ = windowSum_;
    m_.maxWindowSum_ = maxSum_;
    m_.hopCounter_ = hopCounter_;
  }

private:
  ScoreMeter& m_;
  double* const buckets_;
  int32_t position_;
  double wholeSum_;
  double currentSum_;
  int32_t currentCount_;
  double windowSum_;
  double maxSum_;
  int32_t hopCounter_;
};

// Single-sample form; it returns without effect before Init, while the ring is empty.
void ScoreMeter::AddToBuckets(double v) {
  if (buckets_.empty()) return;
  BucketRun run(*this);
  run.Add(v);
  run.Finish();
}

// Both checks are false before Init, so AddSamples then drops the samples.
bool ScoreMeter::IsExact() const { return bucketLength_ == 1 && !buckets_.empty(); }
bool ScoreMeter::IsBucketed() const { return bucketLength_ != 1 && !buckets_.empty(); }

void ScoreMeter::AddSamples(const double* v, int32_t count) {
  if (IsBucketed()) {
    BucketRun run(*this);
    for (int32_t i = 0; i < count; ++i) run.Add(v[i]);
    run.Finish();
    return;
  }
  if (!IsExact()) return;
  ExactRun run(*this);
  // Alternates one checked Add, when a wrap or hop is due, with a stretch of unchecked AddPlain
  // steps.
  for (int32_t i = 0; i < count;) {
    const int32_t plain = std::min(count - i, run.PlainSteps());
    // When plain is positive no Add is taken here, and the loop below takes all the plain steps.
    if (plain <= 0) run.Add(v[i++]);
    for (const int32_t end = i + std::max(0, plain); i < end; ++i) run.AddPlain(v[i]);
  }
  run.Finish();
}

void ScoreMeter::AddSamples(ScoreMeter& first, const double* firstValues, ScoreMeter& second,
                            const double* secondValues, int32_t count) {
  // The same meter passed twice is fed in two passes, because two runs on one meter would each
  // write back their own copy of the state in Finish and lose the other's samples.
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
  // Mixed paths, or a meter not yet initialised, fall back to feeding one meter at a time.
  if (!first.IsExact() || !second.IsExact()) {
    first.AddSamples(firstValues, count);
    second.AddSamples(secondValues, count);
    return;
  }
  ExactRun a(first);
  ExactRun b(second);
  for (int32_t i = 0; i < count;) {
    // The stretch ends where either meter first needs a wrap or a hop, and both then take the
    // checked Add.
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

void ScoreMeter::AddSamples(const std::array<ScoreMeter*, 4>& meters,
                            const std::array<const double*, 4>& values, int32_t count) {
  // A true result from AddScoreMeterLanes ends the call; on false the meters are fed as the pairs
  // 0 and 1, then 2 and 3.
  if (AddScoreMeterLanes(meters, values, count)) return;
  AddSamples(*meters[0], values[0], *meters[1], values[1], count);
  AddSamples(*meters[2], values[2], *meters[3], values[3], count);
}

void ScoreMeter::UpdateHistory(double v) {
  // Magnitudes at or below 4.667e-15, including 0, get a level of exactly -144 and are still
  // stored.
  const double level = std::fabs(v) <= 4.667e-15 ? -144.0 : std::log(v) * 4.342944819 - 0.691;
  // Only a level below -144, or NaN, skips the store; the mean below is recomputed either way.
  if (level >= -144.0) {
    // Once the ring has wrapped, the value about to be overwritten leaves the sum first; the clamp
    // absorbs rounding.
    if (historyWrapped_) historySum_ -= history_[historyIndex_];
    if (historySum_ < 0.0) historySum_ = 0.0;
    historySum_ += v;
    history_[historyIndex_] = v;
    ++historyIndex_;
  }
  // Before the first wrap the mean covers only the entries stored so far, e.g. 3 entries summing
  // to 0.6 give 0.2.
  const int32_t n = historyWrapped_ ? kHistoryLength : historyIndex_;
  if (n > 0) integratedMean_ = historySum_ / n;
  if (historyIndex_ >= kHistoryLength) {
    historyIndex_ = 0;
    historyWrapped_ = true;
  }
}

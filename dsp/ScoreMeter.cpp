#include "ScoreMeter.h"

#include <algorithm>
#include <cmath>

void ScoreMeter::Init(double rate) {
  windowLength_ = std::max<int32_t>(1, static_cast<int32_t>(0.4 * rate));
  hopLength_ = std::max<int32_t>(1, static_cast<int32_t>(0.1 * rate));
  bucketLength_ = (windowLength_ + kMaxBuckets - 1) / kMaxBuckets;
  wholeBuckets_ = windowLength_ / bucketLength_;
  remainder_ = windowLength_ - wholeBuckets_ * bucketLength_;
  inverseBucketLength_ = 1.0 / bucketLength_;
  // K whole buckets plus the one partly inside the window.
  buckets_.assign(static_cast<std::size_t>(wholeBuckets_) + 1, 0.0);
  history_.assign(kHistoryLength, 0.0);
  Clear();
}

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

std::size_t ScoreMeter::MemoryBytes() const {
  return (buckets_.capacity() + history_.capacity()) * sizeof(double);
}

// The window is the current partial bucket, K whole buckets and the share of one more bucket
// that fills it up to N samples; that share may be negative when the partial bucket already
// holds more than the remainder. With the write position p in a ring of K + 1, bucket K + 1
// back sits at p and bucket K back at p + 1.
double ScoreMeter::WindowSum() const {
  double sum = currentSum_ + wholeSum_;
  const int32_t extra = remainder_ - currentCount_;
  if (extra > 0) {
    sum += buckets_[static_cast<std::size_t>(bucketPos_)] * extra * inverseBucketLength_;
  } else if (extra < 0) {
    sum += buckets_[static_cast<std::size_t>(NextIndex(bucketPos_))] * extra * inverseBucketLength_;
  }
  return std::max(0.0, sum);
}

void ScoreMeter::AddToBuckets(double v) {
  if (buckets_.empty()) return;
  const double a = std::isfinite(v) ? std::fabs(v) : 0.0;
  currentSum_ += a;
  if (++currentCount_ == bucketLength_) {
    // Bucket K back falls out of the whole-bucket sum as the new one enters; the new one takes
    // the slot of bucket K + 1, which is no longer needed.
    const double leaving = buckets_[static_cast<std::size_t>(NextIndex(bucketPos_))];
    wholeSum_ = std::max(0.0, wholeSum_ + currentSum_ - leaving);
    buckets_[static_cast<std::size_t>(bucketPos_)] = currentSum_;
    bucketPos_ = NextIndex(bucketPos_);
    currentSum_ = 0.0;
    currentCount_ = 0;
  }
  windowSum_ = WindowSum();
  CountSample();
}

// AddSample's exact-window steps with the running state in registers.
class ScoreMeter::ExactRun {
public:
  explicit ExactRun(ScoreMeter& m)
      : m_(m), slots_(m.buckets_.data()), position_(m.bucketPos_), sum_(m.wholeSum_),
        maxSum_(m.maxWindowSum_), hopCounter_(m.hopCounter_) {}
  void Add(double v) {
    const double a = std::isfinite(v) ? std::fabs(v) : 0.0;
    const int32_t next = m_.NextIndex(position_);
    sum_ = std::max(0.0, sum_ + a - slots_[next]);
    slots_[position_] = a;
    position_ = next;
    maxSum_ = std::max(maxSum_, sum_);
    if (++hopCounter_ >= m_.hopLength_) {
      hopCounter_ = 0;
      if (m_.integrating) m_.UpdateHistory(sum_ / m_.windowLength_);
    }
  }
  // Steps before the ring wraps or a hop falls due: AddPlain takes them without those checks.
  int32_t PlainSteps() const {
    return std::min(m_.wholeBuckets_ - position_, m_.hopLength_ - 1 - hopCounter_);
  }
  void AddPlain(double v) {
    const double a = std::isfinite(v) ? std::fabs(v) : 0.0;
    sum_ = std::max(0.0, sum_ + a - slots_[position_ + 1]);
    slots_[position_] = a;
    ++position_;
    maxSum_ = std::max(maxSum_, sum_);
    ++hopCounter_;
  }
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

bool ScoreMeter::IsExact() const { return bucketLength_ == 1 && !buckets_.empty(); }

void ScoreMeter::AddSamples(const double* v, int32_t count) {
  if (!IsExact()) {
    for (int32_t i = 0; i < count; ++i) AddSample(v[i]);
    return;
  }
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
  if (!first.IsExact() || !second.IsExact() || &first == &second) {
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

void ScoreMeter::UpdateHistory(double v) {
  const double level = std::fabs(v) <= 4.667e-15 ? -144.0 : std::log(v) * 4.342944819 - 0.691;
  if (level >= -144.0) {
    if (historyWrapped_) historySum_ -= history_[historyIndex_];
    if (historySum_ < 0.0) historySum_ = 0.0;
    historySum_ += v;
    history_[historyIndex_] = v;
    ++historyIndex_;
  }
  const int32_t n = historyWrapped_ ? kHistoryLength : historyIndex_;
  if (n > 0) integratedMean_ = historySum_ / n;
  if (historyIndex_ >= kHistoryLength) {
    historyIndex_ = 0;
    historyWrapped_ = true;
  }
}

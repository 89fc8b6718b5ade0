#include "ScoreMeter.h"

#include <algorithm>
#include <cmath>

void ScoreMeter::Init(double rate) {
  windowLength_ = std::max<int32_t>(1, static_cast<int32_t>(0.4 * rate));
  hopLength_ = std::max<int32_t>(1, static_cast<int32_t>(0.1 * rate));
  bucketLength_ = (windowLength_ + kMaxBuckets - 1) / kMaxBuckets;
  wholeBuckets_ = windowLength_ / bucketLength_;
  remainder_ = windowLength_ - wholeBuckets_ * bucketLength_;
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
  momentaryMean_ = 0.0;
  momentaryMax_ = 0.0;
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
// holds more than the remainder.
double ScoreMeter::WindowSum() const {
  const int32_t ring = wholeBuckets_ + 1;
  const int32_t extra = remainder_ - currentCount_;
  double sum = currentSum_ + wholeSum_;
  if (extra > 0) {
    const int32_t older = (bucketPos_ - wholeBuckets_ - 1 + 2 * ring) % ring; // bucket K+1
    sum += buckets_[older] * extra / bucketLength_;
  } else if (extra < 0) {
    const int32_t oldest = (bucketPos_ - wholeBuckets_ + 2 * ring) % ring; // bucket K
    sum += buckets_[oldest] * extra / bucketLength_;
  }
  return std::max(0.0, sum);
}

void ScoreMeter::AddSample(double v) {
  if (buckets_.empty()) return;
  const double a = std::isfinite(v) ? std::fabs(v) : 0.0;
  currentSum_ += a;
  if (++currentCount_ == bucketLength_) {
    const int32_t ring = wholeBuckets_ + 1;
    // The bucket K+1 back falls out of the whole-bucket sum as the new one enters.
    const int32_t leaving = (bucketPos_ - wholeBuckets_ + ring) % ring;
    wholeSum_ = std::max(0.0, wholeSum_ + currentSum_ - buckets_[leaving]);
    // The slot of bucket K+1 is overwritten, which keeps the ring at K whole buckets plus one.
    buckets_[bucketPos_] = currentSum_;
    bucketPos_ = (bucketPos_ + 1) % ring;
    currentSum_ = 0.0;
    currentCount_ = 0;
  }
  momentaryMean_ = WindowSum() / windowLength_;
  momentaryMax_ = std::max(momentaryMax_, momentaryMean_);
  if (++hopCounter_ >= hopLength_) {
    hopCounter_ = 0;
    if (integrating) UpdateHistory(momentaryMean_);
  }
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

// The 4-wide vectors stay inside the functions built for them, where everything is inlined: none
// crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "ScoreMeterLanes.h"

#include <algorithm>
#include <type_traits>

#include "ScoreMeter.h"

namespace ferrolith {

namespace {
using Lanes = double __attribute__((vector_size(32)));
} // namespace

struct ScoreMeterLanes {
  // Whether the four can share one position, count and hop counter.
  static bool InStep(const std::array<ScoreMeter*, 4>& m) {
    const ScoreMeter& first = *m[0];
    if (first.mBuckets.empty()) return false;
    for (int e = 1; e < 4; ++e) {
      const ScoreMeter& other = *m[static_cast<std::size_t>(e)];
      for (int f = 0; f < e; ++f)
        if (m[static_cast<std::size_t>(f)] == &other) return false;
      if (other.mBucketLength != first.mBucketLength || other.mWholeBuckets != first.mWholeBuckets ||
          other.mRemainder != first.mRemainder || other.mWindowLength != first.mWindowLength ||
          other.mHopLength != first.mHopLength || other.mBucketPos != first.mBucketPos ||
          other.mCurrentCount != first.mCurrentCount || other.mHopCounter != first.mHopCounter ||
          other.mBuckets.size() != first.mBuckets.size())
        return false;
    }
    return true;
  }

  // Zeros the compiler does not know to be zeros: max(0, x) with them stays one maximum, where
  // known zeros would turn it into a compare and a mask, a longer step on a sum's chain.
  [[gnu::always_inline]] static Lanes OpaqueZeros() {
    Lanes zeros = {0.0, 0.0, 0.0, 0.0};
    asm("" : "+m"(zeros));
    return zeros;
  }

  // max(0, x) lane by lane, std::max's own selection (0 for NaN); zeros from OpaqueZeros.
  [[gnu::always_inline]] static Lanes AtLeastZero(Lanes x, Lanes zeros) { return x > zeros ? x : zeros; }

  [[gnu::always_inline]] static Lanes At(const std::array<double*, 4>& buckets, int32_t index) {
    const auto i = static_cast<std::size_t>(index);
    return Lanes{buckets[0][i], buckets[1][i], buckets[2][i], buckets[3][i]};
  }

  // ExactRun::Add lane by lane: one sample a slot. No fused multiply-add (the file is built
  // without contraction), so every product is
  // rounded before its sum, as in the scalar code; a < b ? b : a is std::max's own selection.
  [[gnu::always_inline]] static void RunExact(const std::array<ScoreMeter*, 4>& m,
                                              const std::array<const double*, 4>& values, int32_t count) {
    const ScoreMeter& first = *m[0];
    const int32_t hopLength = first.mHopLength;
    std::array<double*, 4> slots{};
    Lanes sum, largest;
    for (std::size_t e = 0; e < 4; ++e) {
      slots[e] = m[e]->mBuckets.data();
      sum[e] = m[e]->mWholeSum;
      largest[e] = m[e]->mMaxWindowSum;
    }
    int32_t position = first.mBucketPos;
    int32_t hopCounter = first.mHopCounter;
    const Lanes zero = {0.0, 0.0, 0.0, 0.0};
    const Lanes floor = OpaqueZeros();
    // One sample's steps; plain: the ring does not wrap and no hop falls due (ExactRun::PlainSteps).
    auto step = [&](int32_t i, auto plain) __attribute__((always_inline)) {
      Lanes v = {values[0][i], values[1][i], values[2][i], values[3][i]};
      v = v - v == zero ? (v < zero ? -v : v) : zero; // |v|, non-finite values as 0
      const int32_t next = decltype(plain)::value ? position + 1 : first.NextIndex(position);
      const Lanes moved = sum + v - At(slots, next);
      sum = AtLeastZero(moved, floor);
      for (std::size_t e = 0; e < 4; ++e) slots[e][position] = v[e];
      position = next;
      largest = largest < sum ? sum : largest;
      if constexpr (decltype(plain)::value) {
        ++hopCounter;
      } else if (++hopCounter >= hopLength) {
        hopCounter = 0;
        for (std::size_t e = 0; e < 4; ++e)
          if (m[e]->integrating) m[e]->UpdateHistory(sum[e] / m[e]->mWindowLength);
      }
    };
    for (int32_t i = 0; i < count;) {
      const int32_t plain = std::min({count - i, first.mWholeBuckets - position, hopLength - 1 - hopCounter});
      if (plain <= 0) {
        step(i++, std::false_type{});
        continue;
      }
      for (const int32_t end = i + plain; i < end; ++i) step(i, std::true_type{});
    }
    for (std::size_t e = 0; e < 4; ++e) {
      ScoreMeter& meter = *m[e];
      meter.mBucketPos = position;
      meter.mHopCounter = hopCounter;
      meter.mWholeSum = sum[e];
      meter.mWindowSum = sum[e];
      meter.mMaxWindowSum = largest[e];
    }
  }

  // BucketRun::Add lane by lane, in the same way.
  [[gnu::always_inline]] static void RunBucketed(const std::array<ScoreMeter*, 4>& m,
                                                 const std::array<const double*, 4>& values, int32_t count) {
    const ScoreMeter& first = *m[0];
    const int32_t bucketLength = first.mBucketLength;
    const int32_t remainder = first.mRemainder;
    const double inverseBucketLength = first.mInverseBucketLength;
    const int32_t hopLength = first.mHopLength;
    std::array<double*, 4> buckets{};
    Lanes whole, current, window, largest;
    for (std::size_t e = 0; e < 4; ++e) {
      buckets[e] = m[e]->mBuckets.data();
      whole[e] = m[e]->mWholeSum;
      current[e] = m[e]->mCurrentSum;
      window[e] = m[e]->mWindowSum;
      largest[e] = m[e]->mMaxWindowSum;
    }
    int32_t position = first.mBucketPos;
    int32_t currentCount = first.mCurrentCount;
    int32_t hopCounter = first.mHopCounter;
    const Lanes zero = {0.0, 0.0, 0.0, 0.0};
    const Lanes floor = OpaqueZeros();
    // The buckets the window's share comes from change only when a bucket completes.
    int32_t next = first.NextIndex(position);
    Lanes atPosition = At(buckets, position);
    Lanes atNext = At(buckets, next);
    for (int32_t i = 0; i < count; ++i) {
      Lanes v = {values[0][i], values[1][i], values[2][i], values[3][i]};
      v = v - v == zero ? (v < zero ? -v : v) : zero; // |v|, non-finite values as 0
      current += v;
      if (++currentCount == bucketLength) {
        const Lanes sum = whole + current - atNext;
        whole = AtLeastZero(sum, floor);
        for (std::size_t e = 0; e < 4; ++e) buckets[e][position] = current[e];
        position = next;
        next = first.NextIndex(position);
        atPosition = At(buckets, position);
        atNext = At(buckets, next);
        current = zero;
        currentCount = 0;
      }
      Lanes sum = current + whole;
      const int32_t extra = remainder - currentCount;
      if (extra > 0) {
        sum += atPosition * static_cast<double>(extra) * inverseBucketLength;
      } else if (extra < 0) {
        sum += atNext * static_cast<double>(extra) * inverseBucketLength;
      }
      window = AtLeastZero(sum, floor);
      largest = largest < window ? window : largest;
      if (++hopCounter >= hopLength) {
        hopCounter = 0;
        for (std::size_t e = 0; e < 4; ++e)
          if (m[e]->integrating) m[e]->UpdateHistory(window[e] / m[e]->mWindowLength);
      }
    }
    for (std::size_t e = 0; e < 4; ++e) {
      ScoreMeter& meter = *m[e];
      meter.mBucketPos = position;
      meter.mCurrentCount = currentCount;
      meter.mHopCounter = hopCounter;
      meter.mWholeSum = whole[e];
      meter.mCurrentSum = current[e];
      meter.mWindowSum = window[e];
      meter.mMaxWindowSum = largest[e];
    }
  }
};

namespace {

[[gnu::always_inline]] inline void Run(const std::array<ScoreMeter*, 4>& meters,
                                       const std::array<const double*, 4>& values, int32_t count) {
  if (meters[0]->BucketLength() == 1) ScoreMeterLanes::RunExact(meters, values, count);
  else ScoreMeterLanes::RunBucketed(meters, values, count);
}

__attribute__((target("avx2"))) void RunAvx2(const std::array<ScoreMeter*, 4>& meters,
                                             const std::array<const double*, 4>& values, int32_t count) {
  Run(meters, values, count);
}

__attribute__((target("avx512f,avx512vl,avx512dq"))) void
RunAvx512(const std::array<ScoreMeter*, 4>& meters, const std::array<const double*, 4>& values, int32_t count) {
  Run(meters, values, count);
}

} // namespace

bool AddScoreMeterLanes(VectorPath path, const std::array<ScoreMeter*, 4>& meters,
                        const std::array<const double*, 4>& values, int32_t count) {
  if (path == VectorPath::kPortable || !RunsVectorPath(path) || !ScoreMeterLanes::InStep(meters)) return false;
  if (path == VectorPath::kAvx512) RunAvx512(meters, values, count);
  else RunAvx2(meters, values, count);
  return true;
}

} // namespace ferrolith

// The 4-wide vectors stay inside the functions built for them, where everything is inlined: none
// crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "ScoreMeterLanes.h"

#include <immintrin.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <limits>
#include <type_traits>

#include "PairLevelChains.h"
#include "QuadColumns.h"
#include "ScoreMeter.h"

namespace ferrolith {

namespace {
using Lanes = double __attribute__((vector_size(32)));
using Bits = int64_t __attribute__((vector_size(32)));
using Pair = double __attribute__((vector_size(16)));
} // namespace

// Everything here runs only on the AVX2 and AVX-512 paths (InStep too: AddScoreMeterLanes asks it
// once the path is known to run). GCC inlines the steps into the functions built for those sets as
// they stand; Clang takes a 4-wide vector passed by value between a function built for AVX2 and
// one not for an ABI mismatch, even where the call is inlined, so there every function is built
// for AVX2, the bit casts too (std::bit_cast's own steps, in this region).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif

// std::bit_cast as the library spells it, so that GCC inlines the same steps as with it.
template <typename To, typename From>
[[nodiscard]] constexpr To LaneBitCast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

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

  static bool WholeBuckets(const ScoreMeter& meter) { return meter.mRemainder == 0; }

  // The fewest values inside a bucket that RunBucketed takes as one stretch: shorter ones cost
  // more in the bound and its check than the steps they would spare.
  static constexpr int32_t kInsideBucketRun = 8;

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

  // Lane e stored at index of row e, one store each (the vectorizer would make a scatter of them
  // with AVX-512, slower than the four stores).
  [[gnu::always_inline]] static void StoreLanes(const std::array<double*, 4>& rows, int32_t index, Lanes x) {
    const auto i = static_cast<std::size_t>(index);
    rows[0][i] = x[0];
    rows[1][i] = x[1];
    rows[2][i] = x[2];
    rows[3][i] = x[3];
  }

  // |v|, lane by lane (finite or not).
  [[gnu::always_inline]] static Lanes Abs(Lanes v) {
    return LaneBitCast<Lanes>(LaneBitCast<Bits>(v) & std::numeric_limits<int64_t>::max());
  }

  // a where it is finite, else 0: with Abs, ExactRun::Add's magnitude of a value.
  [[gnu::always_inline]] static Lanes FiniteOrZero(Lanes a) {
    return LaneBitCast<Lanes>(LaneBitCast<Bits>(a) & (a <= std::numeric_limits<double>::max()));
  }

  // Values index to index + 3 of four rows, one vector per row.
  [[gnu::always_inline]] static Lanes Row(const double* row, int32_t index) {
    Lanes x;
    std::memcpy(&x, row + index, sizeof x);
    return x;
  }

  // Four rows stored at index to index + 3 of each of four rows.
  [[gnu::always_inline]] static void StoreRows(const std::array<double*, 4>& to, int32_t index,
                                               const std::array<Lanes, 4>& rows) {
    std::memcpy(to[0] + index, &rows[0], sizeof(Lanes));
    std::memcpy(to[1] + index, &rows[1], sizeof(Lanes));
    std::memcpy(to[2] + index, &rows[2], sizeof(Lanes));
    std::memcpy(to[3] + index, &rows[3], sizeof(Lanes));
  }

  // All bits set in the lanes that hold an infinity or NaN, none in the others.
  [[gnu::always_inline, gnu::target("avx2")]] static Lanes NotFinite(Lanes x) {
    return __builtin_bit_cast(Lanes, _mm256_cmp_pd(LaneBitCast<__m256d>(x), _mm256_set1_pd(DBL_MAX), _CMP_NLE_UQ));
  }

  // Columns of values index to index + 3 of four rows, put together from halves of rows: the
  // halves of rows 0 and 2 (and of 1 and 3) share a vector, so that one in-lane interleave per
  // column is all the shuffling left.
  template <typename Value>
  [[gnu::always_inline]] static std::array<Lanes, 4> ColumnsAt(const std::array<Value*, 4>& rows, int32_t index) {
    std::array<Pair, 4> early{}, late{};
    for (std::size_t e = 0; e < 4; ++e) {
      std::memcpy(&early[e], rows[e] + index, sizeof(Pair));
      std::memcpy(&late[e], rows[e] + index + 2, sizeof(Pair));
    }
    const Lanes early02 = __builtin_shufflevector(early[0], early[2], 0, 1, 2, 3);
    const Lanes early13 = __builtin_shufflevector(early[1], early[3], 0, 1, 2, 3);
    const Lanes late02 = __builtin_shufflevector(late[0], late[2], 0, 1, 2, 3);
    const Lanes late13 = __builtin_shufflevector(late[1], late[3], 0, 1, 2, 3);
    return {__builtin_shufflevector(early02, early13, 0, 4, 2, 6),
            __builtin_shufflevector(early02, early13, 1, 5, 3, 7), __builtin_shufflevector(late02, late13, 0, 4, 2, 6),
            __builtin_shufflevector(late02, late13, 1, 5, 3, 7)};
  }

  // Whether every lane of a is at most b's (false for NaN).
  [[gnu::always_inline, gnu::target("avx2")]] static bool AllAtMost(Lanes a, Lanes b) {
    return _mm256_movemask_pd(_mm256_cmp_pd(LaneBitCast<__m256d>(a), LaneBitCast<__m256d>(b), _CMP_LE_OQ)) == 0xF;
  }

  // Whether any lane's sign bit is set.
  [[gnu::always_inline, gnu::target("avx2")]] static bool AnySign(Lanes x) {
    return _mm256_movemask_pd(LaneBitCast<__m256d>(x)) != 0;
  }

  // ExactRun::Add lane by lane: one sample a slot. No fused multiply-add (the file is built
  // without contraction), so every product is rounded before its sum, as in the scalar code;
  // a < b ? b : a is std::max's own selection.
  template <typename Chains>
  [[gnu::always_inline, gnu::target("avx2")]] static void RunExact(const std::array<ScoreMeter*, 4>& m,
                                                                   const std::array<const double*, 4>& values,
                                                                   int32_t count, Chains& chains) {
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
    const Lanes floor = OpaqueZeros();
    // One sample's steps; plain: the ring does not wrap and no hop falls due (ExactRun::PlainSteps).
    auto step = [&](int32_t i, auto plain) __attribute__((always_inline)) {
      chains.Step(i);
      const Lanes v = FiniteOrZero(Abs(Lanes{values[0][i], values[1][i], values[2][i], values[3][i]}));
      const int32_t next = decltype(plain)::value ? position + 1 : first.NextIndex(position);
      const Lanes moved = sum + v - At(slots, next);
      sum = AtLeastZero(moved, floor);
      StoreLanes(slots, position, v);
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
    // Four plain samples at once. The values and the slots they replace are read as whole rows
    // and turned into columns in registers. A sum that stays at or above zero passes max(0, x)
    // unchanged, so the four sums are first taken without it, which leaves two additions per
    // sample on the chain from one sum to the next; should any come out negative (or -0), the
    // four steps run again with it. Over sums that are never negative, NaN or -0, the running
    // maximum picks the same value in any order, so it takes the four in pairs. Values are taken
    // as they come, finite or not: a value that is not carries through the sums to the fourth,
    // and sends the four steps to the same second run, which stores the values as zeros.
    const std::array<const double*, 4> in = values; // a copy the stores to the slots cannot alias
    auto block = [&](int32_t i) __attribute__((always_inline, target("avx2"))) {
      for (int32_t k = 0; k < 4; ++k) chains.Step(i + k);
      const std::array<Lanes, 4> old = ColumnsAt(slots, position + 1);
      std::array<Lanes, 4> rows = {Abs(Row(in[0], i)), Abs(Row(in[1], i)), Abs(Row(in[2], i)), Abs(Row(in[3], i))};
      StoreRows(slots, position, rows);
      std::array<Lanes, 4> v = QuadColumns(rows);
      const Lanes t0 = sum + v[0] - old[0];
      const Lanes t1 = t0 + v[1] - old[1];
      const Lanes t2 = t1 + v[2] - old[2];
      const Lanes t3 = t2 + v[3] - old[3];
      const Bits signs = LaneBitCast<Bits>(t0) | LaneBitCast<Bits>(t1) | LaneBitCast<Bits>(t2) | LaneBitCast<Bits>(t3) |
                         LaneBitCast<Bits>(NotFinite(t3));
      if (AnySign(LaneBitCast<Lanes>(signs))) [[unlikely]] {
        for (Lanes& row : rows) row = FiniteOrZero(row);
        StoreRows(slots, position, rows);
        v = QuadColumns(rows);
        for (std::size_t k = 0; k < 4; ++k) {
          sum = AtLeastZero(sum + v[k] - old[k], floor);
          largest = largest < sum ? sum : largest;
        }
      } else {
        const Lanes early = t0 < t1 ? t1 : t0;
        const Lanes late = t2 < t3 ? t3 : t2;
        const Lanes both = early < late ? late : early;
        largest = largest < both ? both : largest;
        sum = t3;
      }
      position += 4;
      hopCounter += 4;
    };
    for (int32_t i = 0; i < count;) {
      const int32_t plain = std::min({count - i, first.mWholeBuckets - position, hopLength - 1 - hopCounter});
      if (plain <= 0) {
        step(i++, std::false_type{});
        continue;
      }
      const int32_t end = i + plain;
      for (; i + 4 <= end; i += 4) block(i);
      for (; i < end; ++i) step(i, std::true_type{});
    }
    // Unrolled: the vectorizer would make scatters of the stores to the four meters.
#pragma GCC unroll 4
    for (std::size_t e = 0; e < 4; ++e) {
      ScoreMeter& meter = *m[e];
      meter.mBucketPos = position;
      meter.mHopCounter = hopCounter;
      meter.mWholeSum = sum[e];
      meter.mWindowSum = sum[e];
      meter.mMaxWindowSum = largest[e];
    }
  }

  // BucketRun::Add lane by lane, in the same way. kWholeBuckets: the window is whole buckets (no
  // remainder, as at 4x, 8x and 256x of 48 kHz), so the share of one more bucket is the one after
  // the write position's, taken at every value but a bucket's last, and no branch asks which.
  template <bool kWholeBuckets, bool kInsideBuckets, typename Chains>
  [[gnu::always_inline, gnu::target("avx2")]] static void RunBucketed(const std::array<ScoreMeter*, 4>& m,
                                                                      const std::array<const double*, 4>& values,
                                                                      int32_t count, Chains& chains) {
    const ScoreMeter& first = *m[0];
    const int32_t bucketLength = first.mBucketLength;
    const int32_t remainder = first.mRemainder;
    const double inverseBucketLength = first.mInverseBucketLength;
    const int32_t hopLength = first.mHopLength;
    const int32_t lastBucket = first.mWholeBuckets;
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
    // The buckets the window's share comes from change only when a bucket completes, and the
    // one at the write position then is the one after it before.
    int32_t next = first.NextIndex(position);
    Lanes atPosition = At(buckets, position);
    Lanes atNext = At(buckets, next);
    // remainder - currentCount in every lane, counted down in doubles (integers, so exactly).
    const Lanes remainderLanes = Lanes{} + static_cast<double>(remainder);
    const Lanes one = {1.0, 1.0, 1.0, 1.0};
    Lanes extraLanes = remainderLanes - static_cast<double>(currentCount);
    const std::array<const double*, 4> in = values; // a copy the stores to the buckets cannot alias
    // One value's steps up to the window's sum, which they return; the running maximum and the
    // hop are left to the caller. A completed bucket goes to store(current) and the one after the
    // new write position comes from after() (the rings, or the columns of a whole block).
    auto addThrough = [&](Lanes v, auto&& store, auto&& after) __attribute__((always_inline)) {
      current += v;
      extraLanes -= one;
      if (++currentCount == bucketLength) {
        const Lanes sum = whole + current - atNext;
        whole = AtLeastZero(sum, floor);
        store(current);
        position = next;
        next = position == lastBucket ? 0 : position + 1;
        atPosition = atNext;
        atNext = after();
        current = zero;
        currentCount = 0;
        extraLanes = remainderLanes;
      }
      Lanes sum = current + whole;
      if constexpr (kWholeBuckets) {
        if (currentCount != 0) sum += atNext * extraLanes * inverseBucketLength;
      } else {
        const int32_t extra = remainder - currentCount;
        if (extra > 0) {
          sum += atPosition * extraLanes * inverseBucketLength;
        } else if (extra < 0) {
          sum += atNext * extraLanes * inverseBucketLength;
        }
      }
      return AtLeastZero(sum, floor);
    };
    auto add = [&](Lanes v) __attribute__((always_inline)) {
      return addThrough(
          v, [&](Lanes completed) __attribute__((always_inline)) { StoreLanes(buckets, position, completed); },
          [&]() __attribute__((always_inline)) { return At(buckets, next); });
    };
    // Eight values of two-sample buckets at once, from a bucket's start and where neither a hop
    // nor the ring's end falls among them: the four buckets they complete are written as rows,
    // and the four after them read as rows, instead of lane by lane.
    auto octetOfPairs = [&](int32_t i) __attribute__((always_inline)) {
      for (int32_t k = 0; k < 8; ++k) chains.Step(i + k);
      const int32_t blockStart = position;
      const std::array<Lanes, 4> ahead = ColumnsAt(buckets, position + 2);
      std::array<Lanes, 4> completed;
      int32_t k = 0;
      auto store = [&](Lanes c) __attribute__((always_inline)) { completed[static_cast<std::size_t>(k)] = c; };
      auto after = [&]() __attribute__((always_inline)) { return ahead[static_cast<std::size_t>(k++)]; };
      const std::array<Lanes, 4> early = ColumnsAt(in, i);
      const std::array<Lanes, 4> late = ColumnsAt(in, i + 4);
      std::array<Lanes, 8> w;
      for (std::size_t j = 0; j < 4; ++j) w[j] = addThrough(FiniteOrZero(Abs(early[j])), store, after);
      for (std::size_t j = 0; j < 4; ++j) w[j + 4] = addThrough(FiniteOrZero(Abs(late[j])), store, after);
      StoreRows(buckets, blockStart, QuadColumns(completed));
      window = w[7];
      auto larger = [](Lanes a, Lanes b) __attribute__((always_inline)) { return a < b ? b : a; };
      const Lanes both =
          larger(larger(larger(w[0], w[1]), larger(w[2], w[3])), larger(larger(w[4], w[5]), larger(w[6], w[7])));
      largest = larger(largest, both);
      hopCounter += 8;
    };
    // octetOfPairs for whole buckets, octets times in a row: each pair's steps with the bucket's
    // count known, so no value asks whether its bucket is complete or which share it takes, and
    // each window's maximum taken as it comes. Magnitudes are never -0 and windows never NaN or
    // -0, so a bucket's first value is its sum (0 + v), the window after a completed bucket is
    // the whole buckets' sum (0 + w, at least 0), and the maximum picks the same in any order.
    const Lanes minusOne = remainderLanes - one; // extraLanes at a bucket's first value
    auto wholePairs = [&](int32_t i, int32_t octets) __attribute__((always_inline)) {
      for (int32_t o = 0; o < octets; ++o, i += 8) {
        for (int32_t k = 0; k < 8; ++k) chains.Step(i + k);
        const std::array<Lanes, 4> ahead = ColumnsAt(buckets, position + 2);
        std::array<Lanes, 4> completed;
        Lanes best = largest;
        for (int32_t half = 0; half < 2; ++half) {
          const std::array<Lanes, 4> v = ColumnsAt(in, i + 4 * half);
          for (std::size_t j = 0; j < 4; j += 2) {
            const Lanes earlier = FiniteOrZero(Abs(v[j]));
            const Lanes later = FiniteOrZero(Abs(v[j + 1]));
            const Lanes firstWindow = AtLeastZero(earlier + whole + atNext * minusOne * inverseBucketLength, floor);
            const Lanes sum = earlier + later;
            whole = AtLeastZero(whole + sum - atNext, floor);
            const auto k = static_cast<std::size_t>(2 * half) + j / 2;
            completed[k] = sum;
            atPosition = atNext;
            atNext = ahead[k];
            const Lanes pairBest = firstWindow < whole ? whole : firstWindow;
            best = best < pairBest ? pairBest : best;
          }
        }
        StoreRows(buckets, position, QuadColumns(completed));
        largest = best;
        position += 4;
        hopCounter += 8;
      }
      next = position + 1;
      window = whole;
    };
    // Values inside the bucket being filled, short of its last value and of a hop, in whole
    // buckets: each adds its magnitude to the bucket's sum, and its window is that sum plus the
    // whole buckets', less the share of the bucket after the write position that has left:
    // (current + whole) + atNext * extra / b, floored at 0. Only the running maximum reads the
    // windows before the last, and none of them passes the one worked out from the stretch's
    // last sum and its first share: every value is at least 0 and every bucket sum too, so the
    // sums only grow and the shares (extra counting down) only shrink, and rounding keeps that
    // order. Where that bound stays at or below the maximum, the stretch costs one addition per
    // value; where it does not (or is NaN), the stretch is stepped again value by value.
    auto insideBucket = [&](int32_t i, int32_t n) __attribute__((always_inline, target("avx2"))) {
      const Lanes currentBefore = current;
      const Lanes extraBefore = extraLanes;
      const int32_t countBefore = currentCount;
      int32_t k = 0;
      for (; k + 4 <= n; k += 4) {
        for (int32_t s = 0; s < 4; ++s) chains.Step(i + k + s);
        const std::array<Lanes, 4> v = ColumnsAt(in, i + k);
        for (std::size_t s = 0; s < 4; ++s) current += FiniteOrZero(Abs(v[s]));
      }
      for (; k < n; ++k) {
        chains.Step(i + k);
        current += FiniteOrZero(Abs(Lanes{in[0][i + k], in[1][i + k], in[2][i + k], in[3][i + k]}));
      }
      // Whole numbers, counted down exactly.
      extraLanes = extraBefore - static_cast<double>(n);
      const Lanes upTo = current + whole;
      const Lanes bound = AtLeastZero(upTo + atNext * (extraBefore - one) * inverseBucketLength, floor);
      if (AllAtMost(bound, largest)) {
        currentCount += n;
        window = AtLeastZero(upTo + atNext * extraLanes * inverseBucketLength, floor);
        return;
      }
      current = currentBefore;
      extraLanes = extraBefore;
      currentCount = countBefore;
      for (k = 0; k < n; ++k) {
        window = add(FiniteOrZero(Abs(Lanes{in[0][i + k], in[1][i + k], in[2][i + k], in[3][i + k]})));
        largest = largest < window ? window : largest;
      }
    };
    // Four values at once where no hop falls due among them: their columns gathered from halves
    // of rows, and the running maximum taken over the four windows in pairs, which picks the
    // same value as one at a time (window sums are never negative, NaN or -0).
    for (int32_t i = 0; i < count;) {
      if constexpr (kWholeBuckets && kInsideBuckets) {
        const int32_t inside = std::min({count - i, bucketLength - 1 - currentCount, hopLength - 1 - hopCounter});
        if (inside >= kInsideBucketRun) {
          insideBucket(i, inside);
          hopCounter += inside;
          i += inside;
          continue;
        }
      }
      if constexpr (kWholeBuckets) {
        if (bucketLength == 2 && currentCount == 0) {
          const int32_t octets = std::min({(count - i) / 8, (hopLength - 1 - hopCounter) / 8,
                                           lastBucket - 5 - position < 0 ? 0 : (lastBucket - 5 - position) / 4 + 1});
          if (octets > 0) {
            wholePairs(i, octets);
            i += 8 * octets;
            continue;
          }
        }
      }
      if (bucketLength == 2 && currentCount == 0 && i + 8 <= count && hopCounter + 8 < hopLength &&
          position + 5 <= lastBucket) {
        octetOfPairs(i);
        i += 8;
        continue;
      }
      if (i + 4 <= count && hopCounter + 4 < hopLength) {
        for (int32_t k = 0; k < 4; ++k) chains.Step(i + k);
        const std::array<Lanes, 4> v = ColumnsAt(in, i);
        const Lanes w0 = add(FiniteOrZero(Abs(v[0])));
        const Lanes w1 = add(FiniteOrZero(Abs(v[1])));
        const Lanes w2 = add(FiniteOrZero(Abs(v[2])));
        window = add(FiniteOrZero(Abs(v[3])));
        const Lanes early = w0 < w1 ? w1 : w0;
        const Lanes late = w2 < window ? window : w2;
        const Lanes both = early < late ? late : early;
        largest = largest < both ? both : largest;
        hopCounter += 4;
        i += 4;
        continue;
      }
      chains.Step(i);
      window = add(FiniteOrZero(Abs(Lanes{values[0][i], values[1][i], values[2][i], values[3][i]})));
      largest = largest < window ? window : largest;
      if (++hopCounter >= hopLength) {
        hopCounter = 0;
        for (std::size_t e = 0; e < 4; ++e)
          if (m[e]->integrating) m[e]->UpdateHistory(window[e] / m[e]->mWindowLength);
      }
      ++i;
    }
    // Unrolled: the vectorizer would make scatters of the stores to the four meters.
#pragma GCC unroll 4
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

#if defined(__clang__)
#pragma clang attribute pop
#endif

namespace {

// No envelopes stepped beside the meters.
struct NoChains {
  [[gnu::always_inline]] void Step(int32_t /*i*/) {}
};

// kInsideBuckets: stretches inside a bucket as RunBucketed takes them (the AVX2 build, where the
// level chains step beside the curves rather than here); the AVX-512 build, whose loops here
// still step the chains, keeps stepping each value.
template <bool kInsideBuckets, typename Chains>
[[gnu::always_inline, gnu::target("avx2")]] inline void Run(const std::array<ScoreMeter*, 4>& meters,
                                                            const std::array<const double*, 4>& values, int32_t count,
                                                            Chains& chains) {
  if (meters[0]->BucketLength() == 1) ScoreMeterLanes::RunExact(meters, values, count, chains);
  else if (ScoreMeterLanes::WholeBuckets(*meters[0]))
    ScoreMeterLanes::RunBucketed<true, kInsideBuckets>(meters, values, count, chains);
  else ScoreMeterLanes::RunBucketed<false, kInsideBuckets>(meters, values, count, chains);
}

// With the chains (a copy, which the loops keep in registers) or without.
template <bool kInsideBuckets>
[[gnu::always_inline, gnu::target("avx2")]] inline void Run(const std::array<ScoreMeter*, 4>& meters,
                                                            const std::array<const double*, 4>& values, int32_t count,
                                                            PairLevelChains* chains) {
  if (chains == nullptr) {
    NoChains none;
    Run<kInsideBuckets>(meters, values, count, none);
    return;
  }
  PairLevelChains steps = *chains;
  Run<kInsideBuckets>(meters, values, count, steps);
  *chains = steps;
}

__attribute__((target("avx2"))) void RunAvx2(const std::array<ScoreMeter*, 4>& meters,
                                             const std::array<const double*, 4>& values, int32_t count,
                                             PairLevelChains* chains) {
  Run<true>(meters, values, count, chains);
}

__attribute__((target("avx512f,avx512vl,avx512dq"))) void RunAvx512(const std::array<ScoreMeter*, 4>& meters,
                                                                    const std::array<const double*, 4>& values,
                                                                    int32_t count, PairLevelChains* chains) {
  Run<false>(meters, values, count, chains);
}

} // namespace

bool AddScoreMeterLanes(VectorPath path, const std::array<ScoreMeter*, 4>& meters,
                        const std::array<const double*, 4>& values, int32_t count, PairLevelChains* chains) {
  if (path == VectorPath::kPortable || !RunsVectorPath(path) || !ScoreMeterLanes::InStep(meters)) return false;
  if (path == VectorPath::kAvx512) RunAvx512(meters, values, count, chains);
  else RunAvx2(meters, values, count, chains);
  return true;
}

} // namespace ferrolith

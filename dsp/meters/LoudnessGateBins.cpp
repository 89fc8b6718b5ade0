/*
 * Sorts ring slots into bins, each bin holding a linked list of its slots from oldest to newest,
 * chained through mNext, along with the bin's sum and count and each octave group's totals. Insert
 * appends a slot to its bin's list and Remove takes the bin's head; both then refresh the group.
 * SumAbove adds the rest of a bin's group one bin at a time, then the higher groups whole.
 * Allocate must run first, since every other method indexes the vectors it sizes.
 */
#include "LoudnessGateBins.h"

#include <algorithm>
#include <bit>

namespace ferrolith {

namespace {
// A non-negative double's bits rise with its value: the exponent and the first five bits of the
// mantissa name its bin, counted from 2^-24.
constexpr int kMantissaBits = 52;
constexpr int kBinBits = 5; // 32 bins an octave
// Example: 1.0 has biased exponent 1023 and an all-zero mantissa, so its key is 1023 << 5 and its
// bin is (1023 - 999) * 32 = 768, the first bin of group 24; 2^-24 falls in bin 0.
constexpr int64_t kFirstKey = int64_t{1023 - 24} << kBinBits;
static_assert(GateBins::kBinsPerGroup == 1 << kBinBits);
} // namespace

void GateBins::Allocate(int32_t slots) {
  const auto bins = static_cast<std::size_t>(kBins);
  mSum.assign(bins, 0.0);
  mCount.assign(bins, 0);
  mFirst.assign(bins, kNone);
  mLast.assign(bins, kNone);
  mGroupSum.assign(static_cast<std::size_t>(kGroups), 0.0);
  mGroupCount.assign(static_cast<std::size_t>(kGroups), 0);
  // Clamped so that every slot number stays below kNone. Clear leaves mNext alone because Insert
  // resets a slot's link before it links it.
  mNext.assign(static_cast<std::size_t>(std::clamp(slots, 0, kMaxSlots)), kNone);
}

void GateBins::Clear() {
  std::fill(mSum.begin(), mSum.end(), 0.0);
  std::fill(mCount.begin(), mCount.end(), 0);
  std::fill(mFirst.begin(), mFirst.end(), kNone);
  std::fill(mLast.begin(), mLast.end(), kNone);
  std::fill(mGroupSum.begin(), mGroupSum.end(), 0.0);
  std::fill(mGroupCount.begin(), mGroupCount.end(), 0);
}

std::size_t GateBins::BytesUsed() const {
  return (mSum.capacity() + mGroupSum.capacity()) * sizeof(double) +
         (mCount.capacity() + mGroupCount.capacity()) * sizeof(int32_t) +
         (mFirst.capacity() + mLast.capacity() + mNext.capacity()) * sizeof(uint16_t);
}

int32_t GateBins::BinOf(double q) {
  // The test is negated so that NaN, which fails every comparison, goes to bin 0 with the
  // negatives. Keys below 2^-24 clamp to bin 0, and keys from 2^24 up clamp to bin kBins - 1.
  if (!(q >= 0.0)) return 0;
  const auto key = static_cast<int64_t>(std::bit_cast<uint64_t>(q) >> (kMantissaBits - kBinBits));
  return static_cast<int32_t>(std::clamp<int64_t>(key - kFirstKey, 0, kBins - 1));
}

void GateBins::Insert(int32_t slot, double q) {
  const int32_t bin = BinOf(q);
  const auto b = static_cast<std::size_t>(bin);
  const auto s = static_cast<uint16_t>(slot);
  // A reused slot may still point at an old neighbour. Appending at the tail keeps each list
  // oldest first, which Remove depends on.
  mNext[s] = kNone;
  if (mLast[b] != kNone) mNext[mLast[b]] = s;
  else mFirst[b] = s;
  mLast[b] = s;
  mSum[b] += q;
  ++mCount[b];
  Regroup(bin);
}

void GateBins::Remove(int32_t slot, double q) {
  const int32_t bin = BinOf(q);
  const auto b = static_cast<std::size_t>(bin);
  if (mFirst[b] != slot) return; // not the oldest of its bin: never stored here
  mFirst[b] = mNext[mFirst[b]];
  if (mFirst[b] == kNone) mLast[b] = kNone;
  --mCount[b];
  mSum[b] = mCount[b] > 0 ? mSum[b] - q : 0.0;
  Regroup(bin);
}

void GateBins::Regroup(int32_t bin) {
  const int32_t group = bin / kBinsPerGroup;
  const auto first = static_cast<std::size_t>(group * kBinsPerGroup);
  double sum = 0.0;
  int32_t count = 0;
  // All 32 bins are added again on each call, a fixed cost for every Insert or Remove.
  for (std::size_t b = first; b < first + kBinsPerGroup; ++b) {
    sum += mSum[b];
    count += mCount[b];
  }
  mGroupSum[static_cast<std::size_t>(group)] = sum;
  mGroupCount[static_cast<std::size_t>(group)] = count;
}

double GateBins::SumAbove(int32_t bin, int32_t& count) const {
  const int32_t group = bin / kBinsPerGroup;
  double sum = 0.0;
  count = 0;
  // Example: bin 770 lies in group 24, so bins 771 to 799 are added one by one and groups 25 to 47
  // as wholes.
  for (int32_t b = bin + 1; b < (group + 1) * kBinsPerGroup; ++b) {
    sum += mSum[static_cast<std::size_t>(b)];
    count += mCount[static_cast<std::size_t>(b)];
  }
  for (int32_t g = group + 1; g < kGroups; ++g) {
    sum += mGroupSum[static_cast<std::size_t>(g)];
    count += mGroupCount[static_cast<std::size_t>(g)];
  }
  return sum;
}

} // namespace ferrolith

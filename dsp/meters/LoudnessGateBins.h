#pragma once
// The stored blocks of the gated integrated loudness, sorted into bins by their mean square: the
// relative gate's sum at each hop adds up whole bins above its threshold and looks at single
// blocks only in the bin or two the threshold falls in, so that a hop costs about the same with
// an hour of blocks stored as with a minute.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolith {

class GateBins {
public:
  // Thirty-two bins an octave (under 0.1 dB each), in groups of an octave, over mean squares
  // from 2^-24 to 2^24 (-73 to +72 LUFS); the end bins take everything beyond.
  static constexpr int32_t kBinsPerGroup = 32;
  static constexpr int32_t kGroups = 48;
  static constexpr int32_t kBins = kBinsPerGroup * kGroups;
  // Slots are numbered in 16 bits, the last number meaning none.
  static constexpr int32_t kMaxSlots = 0xFFFF;

  // Room for blocks in `slots` (up to kMaxSlots) ring slots (allocates: main thread), all bins
  // empty.
  void Allocate(int32_t slots);
  void Clear();
  int32_t Slots() const { return static_cast<int32_t>(mNext.size()); }
  std::size_t BytesUsed() const;

  // The block of mean square q enters at ring slot `slot`. Remove takes out the one at `slot`,
  // which must be the oldest stored: a ring replaces its blocks oldest first, so the oldest
  // block is also the oldest of its bin.
  void Insert(int32_t slot, double q);
  void Remove(int32_t slot, double q);

  // The bin of a mean square (of a non-negative one; NaN and negatives go to the lowest):
  // a larger mean square never lies in a lower bin.
  static int32_t BinOf(double q);
  // The sum of the blocks in the bins above `bin`; their number goes to `count`.
  double SumAbove(int32_t bin, int32_t& count) const;
  // f(slot) for each block in `bin`.
  template <typename F>
  void ForEachIn(int32_t bin, F&& f) const {
    for (uint16_t slot = mFirst[static_cast<std::size_t>(bin)]; slot != kNone; slot = mNext[slot]) f(slot);
  }

private:
  static constexpr uint16_t kNone = 0xFFFF;

  // A group's sum and count added up again from its bins, so that the groups carry no rounding
  // of their own from block to block.
  void Regroup(int32_t bin);

  // Per bin: the sum and number of its blocks (the sum set to 0 when the bin empties, so that
  // its roundings do not outlive its blocks), its oldest and newest slot.
  std::vector<double> mSum;
  std::vector<int32_t> mCount;
  std::vector<uint16_t> mFirst;
  std::vector<uint16_t> mLast;
  std::vector<double> mGroupSum;
  std::vector<int32_t> mGroupCount;
  // Per slot: the next newer block of its bin.
  std::vector<uint16_t> mNext;
};

} // namespace ferrolith

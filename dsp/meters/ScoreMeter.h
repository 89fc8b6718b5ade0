#pragma once
// Mean of a per-sample value over the last 0.4 s (momentary), its largest value since the last
// clear, and a long-term mean of the momentary value sampled every 0.1 s (integrated).
//
// The 0.4 s window is kept as sums of equal buckets of samples, so its memory stays bounded at
// every oversampling factor: up to kMaxBuckets samples the window is exact; beyond that the part
// of the oldest bucket that has left the window is taken as its proportional share. The error of
// the mean is at most the largest input times 1 / kMaxBuckets.
//
// Threads: written by the audio thread only; readings are copied out by the owner.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "VectorPath.h"
#include "WorkRoom.h"
#include "ZeroedBuffer.h"

namespace ferrolith {

struct PairLevelChains;

class ScoreMeter {
public:
  static constexpr int32_t kHistoryLength = 36000;
  static constexpr int32_t kMaxBuckets = 65536;
  // Hops of the history made resident ahead of the writing: half a page.
  static constexpr int32_t kHistoryAhead = 256;

  // Sets the meter up for the rate and clears it. The first call allocates room for every rate
  // (main thread, before processing); later calls allocate nothing and may run on the audio
  // thread.
  void Init(double rate);
  void Clear();
  // What of the meter's room Init(rate) and the samples after it write: the whole bucket ring at
  // that rate. Taken before a change of oversampling (any thread, the meter set up already), so
  // that its pages can be made resident before the audio thread clears and fills the ring.
  WorkRoom RoomFor(double rate) const;
  // What of the history the next kHistoryAhead hops write: the pages from the one that holds the
  // next entry through the one that holds the entry kHistoryAhead on (none before the first
  // Init). The history is left unwritten until hops come near, so the owner has this room made
  // resident off the audio thread whenever it moves on (twice per 512 hops at most): the hops
  // reach each page at least kHistoryAhead hops (25.6 s of audio) after it was asked for. Audio
  // thread or owner.
  WorkRoom HistoryRoomAhead() const;
  // AddSample for each of count values, with the running state kept in registers.
  void AddSamples(const double* v, int32_t count);
  // Two meters side by side, which is faster than one after the other.
  static void AddSamples(ScoreMeter& first, const double* firstValues, ScoreMeter& second, const double* secondValues,
                         int32_t count);
  // Four meters side by side: in the lanes of a vector where they can be (ScoreMeterLanes), else
  // as two pairs.
  static void AddSamples(const std::array<ScoreMeter*, 4>& meters, const std::array<const double*, 4>& values,
                         int32_t count);
  // The same on the path given (the portable one steps them as two pairs), with chains (if not
  // null, begun on count samples) stepped beside the lanes, or after the pairs.
  static void AddSamples(VectorPath path, const std::array<ScoreMeter*, 4>& meters,
                         const std::array<const double*, 4>& values, int32_t count, PairLevelChains* chains = nullptr);
  // Inline: it runs twice per sample of every metered unit.
  void AddSample(double v) {
    if (mBucketLength != 1) {
      AddToBuckets(v);
      return;
    }
    if (mBuckets.empty()) return;
    // Exact window: one sample per slot.
    const double a = std::isfinite(v) ? std::fabs(v) : 0.0;
    double* slots = mBuckets.data();
    const int32_t next = NextIndex(mBucketPos);
    mWholeSum = std::max(0.0, mWholeSum + a - slots[next]);
    slots[mBucketPos] = a;
    mBucketPos = next;
    mWindowSum = mWholeSum;
    CountSample();
  }

  // The means are divided out when read: the per-sample path only sums and compares.
  double MomentaryMean() const { return mWindowSum / mWindowLength; }
  double MomentaryMax() const { return mMaxWindowSum / mWindowLength; }
  double IntegratedMean() const { return mIntegratedMean; }

  bool integrating = false;

  int32_t WindowLength() const { return mWindowLength; }
  int32_t BucketLength() const { return mBucketLength; }
  // Bytes held by the meter's buffers.
  std::size_t MemoryBytes() const;

private:
  friend struct ScoreMeterLanes;
  class ExactRun;
  class BucketRun;
  // The bucket layout for a rate's window: samples per bucket and whole buckets inside it.
  struct Buckets {
    int32_t windowLength;
    int32_t bucketLength;
    int32_t wholeBuckets;
  };
  static Buckets BucketsFor(double rate);
  bool IsExact() const;
  bool IsBucketed() const;
  void AddToBuckets(double v);
  void CountSample() {
    mMaxWindowSum = std::max(mMaxWindowSum, mWindowSum);
    if (++mHopCounter >= mHopLength) {
      mHopCounter = 0;
      if (integrating) UpdateHistory(MomentaryMean());
    }
  }
  void UpdateHistory(double v);
  // Everything but the buffers' contents back to the state of a fresh meter.
  void ResetState();
  int32_t NextIndex(int32_t i) const { return i == mWholeBuckets ? 0 : i + 1; }

  ZeroedBuffer mBuckets;     // completed bucket sums, ring; newest at mBucketPos - 1
  int32_t mWindowLength = 1; // N samples
  int32_t mBucketLength = 1; // b samples per bucket
  int32_t mWholeBuckets = 0; // K: whole buckets inside N
  int32_t mRemainder = 0;    // N - K b
  double mInverseBucketLength = 1.0;
  int32_t mBucketPos = 0;
  double mWholeSum = 0.0;   // sum of the newest K completed buckets
  double mCurrentSum = 0.0; // the bucket being filled
  int32_t mCurrentCount = 0;

  double mWindowSum = 0.0;
  double mMaxWindowSum = 0.0;
  int32_t mHopLength = 0;
  int32_t mHopCounter = 0;

  std::unique_ptr<double[]> mHistory; // kHistoryLength hop values, ring; newest at mHistoryIndex - 1
  int32_t mHistoryIndex = 0;
  bool mHistoryWrapped = false;
  double mHistorySum = 0.0;
  double mIntegratedMean = 0.0;
};

} // namespace ferrolith

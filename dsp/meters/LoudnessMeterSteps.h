#pragma once
// The per-sample steps of the loudness meters, inlined into the loops built for each instruction
// set (LoudnessMeter, OutputMeterPass).

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "LoudnessMeter.h"

namespace ferrolith {

// K-weighting sections of one kind stepped together, one channel per lane of the vector V; each
// lane does exactly the scalar arithmetic of KWeightingSection::Process (no fused multiply-add:
// the files that use these steps are built without contraction).
template <typename V, int kLanes>
struct KWeightingLanes {
  KWeightingLanes() = default;
  explicit KWeightingLanes(const std::array<KWeightingSection*, kLanes>& s) { Load(s); }
  [[gnu::always_inline]] void Load(const std::array<KWeightingSection*, kLanes>& s) {
    for (int c = 0; c < kLanes; ++c) {
      const KWeightingSection& k = *s[static_cast<std::size_t>(c)];
      x1[c] = k.x1;
      x2[c] = k.x2;
      y1[c] = k.y1;
      y2[c] = k.y2;
      a1[c] = k.a1;
      a2[c] = k.a2;
      b0[c] = k.b0;
      b1[c] = k.b1;
      b2[c] = k.b2;
    }
  }
  // In place: vectors wider than the baseline's registers are not passed by value.
  [[gnu::always_inline]] void Process(V& x) {
    V offset{};
    for (int c = 0; c < kLanes; ++c) offset[c] = KWeightingSection::kAntiDenormal;
    const V in = x + offset;
    const V y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2 + offset;
    x2 = x1;
    x1 = in;
    y2 = y1;
    y1 = y;
    x = y;
  }
  [[gnu::always_inline]] void Store(const std::array<KWeightingSection*, kLanes>& s) const {
    for (int c = 0; c < kLanes; ++c) {
      KWeightingSection& k = *s[static_cast<std::size_t>(c)];
      k.x1 = x1[c];
      k.x2 = x2[c];
      k.y1 = y1[c];
      k.y2 = y2[c];
    }
  }
  V x1, x2, y1, y2, a1, a2, b0, b1, b2;
};

// One meter's momentary window working through a run of K-weighted powers: the same steps as
// ProcessLoudnessMeter for every sample, with the state in registers and the window's mean
// divided out only where it is read (at hops, while the window fills, and at the end of the run).
class MomentaryWindowRun {
public:
  [[gnu::always_inline]] MomentaryWindowRun(LoudnessMeter& meter, bool measuring)
      : mMeter(meter), mW(meter.momentary), mMeasuring(measuring), mRing(mW.ring.data()), mLength(mW.length),
        mHopLength(mW.hopLength), mN(static_cast<double>(mW.length)), mPosition(mW.position),
        mHopCounter(mW.hopCounter), mSum(mW.runningSum), mMean(mW.mean), mMaxPower(mW.momentaryMaxPower),
        mFull(mW.full), mHop(mW.hop) {}

  [[gnu::always_inline]] void Add(double power) {
    // The mean before this step, should a hop need it.
    const double sumBefore = mSum;
    const bool meanBeforeKnown = mMeanCurrent;
    mSum += power;
    const double outgoing = mRing[mPosition];
    mRing[mPosition] = power;
    if (++mPosition >= mLength) {
      mPosition = 0;
      mFull = true;
    }
    mHop = false;
    if (++mHopCounter >= mHopLength) {
      mHopCounter = 0;
      mHop = true;
    }
    if (mFull) {
      mSum = std::max(0.0, mSum - outgoing);
      mMeanCurrent = false;
      if (mHop) {
        const double before = meanBeforeKnown ? mMean : sumBefore / mN;
        mMaxPower = std::max(mMaxPower, before);
        mMean = mSum / mN;
        mMeanCurrent = true;
        if (mMeasuring) UpdateIntegratedLoudness(mMeter.gate, mMean);
      }
    } else {
      mMean = mSum / mN;
      mMeanCurrent = true;
      mMaxPower = mMean;
    }
  }

  // Steps before the ring wraps or a hop falls due, once the window is full: Plain::Add takes
  // them without those checks.
  [[gnu::always_inline]] int32_t PlainSteps() const {
    return mFull ? std::min(mLength - 1 - mPosition, mHopLength - 1 - mHopCounter) : 0;
  }
  // A stretch of plain steps, with the running sum and position as plain local values (so that
  // the writes to the ring cannot be taken for writes to them); End hands them back.
  struct Plain {
    double* ring;
    int32_t position;
    double sum;
    [[gnu::always_inline]] void Add(double power) {
      sum += power;
      const double outgoing = ring[position];
      ring[position] = power;
      ++position;
      sum = std::max(0.0, sum - outgoing);
    }
  };
  [[gnu::always_inline]] Plain BeginPlain() const { return {mRing, mPosition, mSum}; }
  [[gnu::always_inline]] void EndPlain(const Plain& plain, int32_t steps) {
    mHop = false;
    mMeanCurrent = false;
    mPosition = plain.position;
    mSum = plain.sum;
    mHopCounter += steps;
  }

  [[gnu::always_inline]] void Finish() {
    if (!mMeanCurrent) mMean = mSum / mN;
    mW.position = mPosition;
    mW.hopCounter = mHopCounter;
    mW.runningSum = mSum;
    mW.mean = mMean;
    mW.hop = mHop;
    mW.full = mFull;
    mW.momentaryMaxPower = mMaxPower;
    mMeter.momentaryMaxPower.store(mMaxPower, std::memory_order_relaxed);
    mMeter.integratedLoudness.store(mMeter.gate.integratedLoudness, std::memory_order_relaxed);
  }

private:
  LoudnessMeter& mMeter;
  PowerWindow& mW;
  const bool mMeasuring;
  double* const mRing;
  const int32_t mLength;
  const int32_t mHopLength;
  const double mN;
  int32_t mPosition;
  int32_t mHopCounter;
  double mSum;
  double mMean;
  double mMaxPower;
  bool mFull;
  bool mMeanCurrent = true; // whether mMean == mSum / length holds for the present sum
  bool mHop;
};

} // namespace ferrolith

#pragma once
// A peak follower: instant or smoothed rise, optional hold, exponential release towards the
// current input, and the largest input since the last clear.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "PeakEnvelopeLanes.h"

namespace ferrolith {

struct PeakEnvelope {
  enum State : int32_t { kIdle = 0, kHolding = 1, kReleasing = 4 };

  double attack = 0.0;
  double release = 0.0;
  int32_t holdSamples = 0;
  int32_t holdCount = 0;
  double value = 0.0;
  double maxValue = 0.0;
  int32_t state = kIdle;

  void Setup(double attackCoefficient, double releaseCoefficient, int32_t hold) {
    attack = attackCoefficient;
    release = releaseCoefficient;
    holdSamples = hold;
    holdCount = 0;
    Clear();
  }

  void Clear() {
    value = 0.0;
    maxValue = 0.0;
    state = kIdle;
  }

  void Process(double v) {
    if (!std::isfinite(v)) v = 0.0;
    maxValue = std::max(maxValue, v);
    if (v > value) {
      value = (value - v) * attack + v;
      holdCount = 0;
      state = kHolding;
    } else if (state == kReleasing) {
      value = (value - v) * release + v;
    } else if (state == kHolding) {
      if (holdCount >= holdSamples) {
        state = kReleasing;
        value = (value - v) * release + v;
      }
      ++holdCount;
    }
    if (value < 1e-8) value = 0.0;
  }

  // Process for count values each, for N envelopes side by side in one pass over the values:
  // their state chains overlap in the lanes of vectors (PeakEnvelopeLanes), eight at a time.
  // Same results as Process.
  template <std::size_t N>
  static void ProcessRuns(const std::array<PeakEnvelope*, N>& envelopes, const std::array<const double*, N>& values,
                          int32_t count) {
    for (std::size_t first = 0; first < N; first += kMaxPeakEnvelopeLanes) {
      const auto lanes = static_cast<int32_t>(std::min<std::size_t>(N - first, kMaxPeakEnvelopeLanes));
      ProcessPeakEnvelopeLanes(envelopes.data() + first, values.data() + first, lanes, count);
    }
  }
};

} // namespace ferrolith

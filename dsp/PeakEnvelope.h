#pragma once
// A peak follower: instant or smoothed rise, optional hold, exponential release towards the
// current input, and the largest input since the last clear.

#include <algorithm>
#include <cmath>
#include <cstdint>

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
};

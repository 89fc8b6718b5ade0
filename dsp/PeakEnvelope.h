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

  // Process for count values each, for N envelopes side by side (their state chains overlap):
  // the first four in the lanes of a vector (PeakEnvelopeLanes), any others as ProcessRunsScalar
  // does. Same results as Process.
  template <std::size_t N>
  static void ProcessRuns(const std::array<PeakEnvelope*, N>& envelopes, const std::array<const double*, N>& values,
                          int32_t count) {
    if constexpr (N < 4) {
      ProcessRunsScalar<N>(envelopes, values, count);
    } else {
      ProcessPeakEnvelopeLanes(envelopes.data(), values.data(), count);
      if constexpr (N > 4) {
        std::array<PeakEnvelope*, N - 4> restEnvelopes;
        std::array<const double*, N - 4> restValues;
        for (std::size_t e = 4; e < N; ++e) {
          restEnvelopes[e - 4] = envelopes[e];
          restValues[e - 4] = values[e];
        }
        ProcessRunsScalar<N - 4>(restEnvelopes, restValues, count);
      }
    }
  }

  // Process for count values each, for N envelopes side by side, written with selections
  // instead of branches: a noisy signal makes the rise-or-fall decision unpredictable.
  template <std::size_t N>
  static void ProcessRunsScalar(const std::array<PeakEnvelope*, N>& envelopes,
                                const std::array<const double*, N>& values, int32_t count) {
    std::array<double, N> level, largest;
    std::array<int32_t, N> held, s;
    for (std::size_t e = 0; e < N; ++e) {
      level[e] = envelopes[e]->value;
      largest[e] = envelopes[e]->maxValue;
      held[e] = envelopes[e]->holdCount;
      s[e] = envelopes[e]->state;
    }
    for (int32_t i = 0; i < count; ++i) {
      for (std::size_t e = 0; e < N; ++e) {
        const PeakEnvelope& env = *envelopes[e];
        double v = values[e][i];
        v = v - v == 0.0 ? v : 0.0; // non-finite values as 0
        largest[e] = std::max(largest[e], v);
        const bool rise = v > level[e];
        const bool releasing = !rise && (s[e] == kReleasing || (s[e] == kHolding && held[e] >= env.holdSamples));
        const double risen = (level[e] - v) * env.attack + v;
        const double fallen = (level[e] - v) * env.release + v;
        const int32_t heldNext = rise ? 0 : (s[e] == kHolding ? held[e] + 1 : held[e]);
        s[e] = rise ? kHolding : (releasing ? kReleasing : s[e]);
        held[e] = heldNext;
        const double next = rise ? risen : (releasing ? fallen : level[e]);
        level[e] = next < 1e-8 ? 0.0 : next;
      }
    }
    for (std::size_t e = 0; e < N; ++e) {
      envelopes[e]->value = level[e];
      envelopes[e]->maxValue = largest[e];
      envelopes[e]->holdCount = held[e];
      envelopes[e]->state = s[e];
    }
  }
};

} // namespace ferrolith

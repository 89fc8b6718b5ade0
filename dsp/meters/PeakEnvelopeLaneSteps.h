#pragma once
// The steps of PeakEnvelope::Process for envelopes in the lanes of kGroups vectors of type V,
// inlined into the loops built for each instruction set (PeakEnvelopeLanes, OutputMeterPass).
// Written with selections instead of branches: a noisy signal makes the rise-or-fall decision
// unpredictable. The hold counter and state are kept as doubles, which hold their small whole
// values exactly. No fused multiply-add on any path (the files that use these steps are built
// without contraction), so every product is rounded before its sum, as in the scalar code.

#include <cstdint>

#include "PeakEnvelope.h"

namespace ferrolith {

template <typename V, int kGroups>
struct PeakEnvelopeLaneSteps {
  static constexpr int kWidth = static_cast<int>(sizeof(V) / sizeof(double));
  static constexpr int kLanes = kWidth * kGroups;

  // Lanes past numEnvelopes repeat envelope 0; Store leaves them out.
  [[gnu::always_inline]] void Load(PeakEnvelope* const* envelopes, int32_t numEnvelopes) {
    for (int l = 0; l < kLanes; ++l) {
      const PeakEnvelope& env = *envelopes[l < numEnvelopes ? l : 0];
      const int g = l / kWidth;
      const int w = l % kWidth;
      level[g][w] = env.value;
      largest[g][w] = env.maxValue;
      held[g][w] = env.holdCount;
      state[g][w] = env.state;
      attack[g][w] = env.attack;
      release[g][w] = env.release;
      hold[g][w] = env.holdSamples;
    }
    for (int w = 0; w < kWidth; ++w) {
      zero[w] = 0.0;
      one[w] = 1.0;
      floor[w] = 1e-8;
      holding[w] = PeakEnvelope::kHolding;
      releasingState[w] = PeakEnvelope::kReleasing;
    }
  }

  // One value for each lane of group g.
  [[gnu::always_inline]] void Step(int g, V v) {
    v = v - v == zero ? v : zero; // non-finite values as 0
    largest[g] = largest[g] < v ? v : largest[g];
    const auto rise = v > level[g];
    const auto isHolding = state[g] == holding;
    const auto releasing = ~rise & ((state[g] == releasingState) | (isHolding & (held[g] >= hold[g])));
    const V risen = (level[g] - v) * attack[g] + v;
    const V fallen = (level[g] - v) * release[g] + v;
    held[g] = rise ? zero : (isHolding ? held[g] + one : held[g]);
    state[g] = rise ? holding : (releasing ? releasingState : state[g]);
    const V next = rise ? risen : (releasing ? fallen : level[g]);
    level[g] = next < floor ? zero : next;
  }

  [[gnu::always_inline]] void Store(PeakEnvelope* const* envelopes, int32_t numEnvelopes) const {
    for (int l = 0; l < numEnvelopes && l < kLanes; ++l) {
      PeakEnvelope& env = *envelopes[l];
      const int g = l / kWidth;
      const int w = l % kWidth;
      env.value = level[g][w];
      env.maxValue = largest[g][w];
      env.holdCount = static_cast<int32_t>(held[g][w]);
      env.state = static_cast<int32_t>(state[g][w]);
    }
  }

  V level[kGroups], largest[kGroups], held[kGroups], state[kGroups], attack[kGroups], release[kGroups], hold[kGroups];
  V zero, one, floor, holding, releasingState;
};

} // namespace ferrolith

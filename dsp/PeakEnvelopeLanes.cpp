#include "PeakEnvelopeLanes.h"

#include <array>

#include "PeakEnvelope.h"

namespace ferrolith {

namespace {

using Lanes = double __attribute__((vector_size(32)));

// Lane by lane the steps of PeakEnvelope::ProcessRuns; the hold counter and state are kept as
// doubles, which hold their small whole values exactly. AVX2 without FMA, so every product is
// rounded before its sum, as in the scalar code.
__attribute__((target("avx2"))) void LanesAvx2(PeakEnvelope* const* envelopes, const double* const* values,
                                               int32_t count) {
  Lanes level, largest, held, state, attack, release, hold;
  for (int e = 0; e < 4; ++e) {
    const PeakEnvelope& env = *envelopes[e];
    level[e] = env.value;
    largest[e] = env.maxValue;
    held[e] = env.holdCount;
    state[e] = env.state;
    attack[e] = env.attack;
    release[e] = env.release;
    hold[e] = env.holdSamples;
  }
  const Lanes zero = {0.0, 0.0, 0.0, 0.0};
  const Lanes one = {1.0, 1.0, 1.0, 1.0};
  const Lanes floor = {1e-8, 1e-8, 1e-8, 1e-8};
  const Lanes holding = one * static_cast<double>(PeakEnvelope::kHolding);
  const Lanes releasingState = one * static_cast<double>(PeakEnvelope::kReleasing);
  const double* v0 = values[0];
  const double* v1 = values[1];
  const double* v2 = values[2];
  const double* v3 = values[3];
  for (int32_t i = 0; i < count; ++i) {
    Lanes v = {v0[i], v1[i], v2[i], v3[i]};
    v = v - v == zero ? v : zero; // non-finite values as 0
    largest = largest < v ? v : largest;
    const auto rise = v > level;
    const auto isHolding = state == holding;
    const auto releasing = ~rise & ((state == releasingState) | (isHolding & (held >= hold)));
    const Lanes risen = (level - v) * attack + v;
    const Lanes fallen = (level - v) * release + v;
    held = rise ? zero : (isHolding ? held + one : held);
    state = rise ? holding : (releasing ? releasingState : state);
    const Lanes next = rise ? risen : (releasing ? fallen : level);
    level = next < floor ? zero : next;
  }
  for (int e = 0; e < 4; ++e) {
    PeakEnvelope& env = *envelopes[e];
    env.value = level[e];
    env.maxValue = largest[e];
    env.holdCount = static_cast<int32_t>(held[e]);
    env.state = static_cast<int32_t>(state[e]);
  }
}

using LanesFunction = void (*)(PeakEnvelope* const*, const double* const*, int32_t);

void LanesBaseline(PeakEnvelope* const* envelopes, const double* const* values, int32_t count) {
  PeakEnvelope::ProcessRunsScalar<4>({envelopes[0], envelopes[1], envelopes[2], envelopes[3]},
                                     {values[0], values[1], values[2], values[3]}, count);
}

// A plain processor check once, rather than an ifunc resolver, which runs before sanitizer
// runtimes are ready.
LanesFunction ChooseLanes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? LanesAvx2 : LanesBaseline;
}

} // namespace

void ProcessPeakEnvelopeLanes(PeakEnvelope* const* envelopes, const double* const* values, int32_t count) {
  static const LanesFunction lanes = ChooseLanes();
  lanes(envelopes, values, count);
}

} // namespace ferrolith

// Wide vectors stay inside the functions built for them, where everything is inlined: none
// crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "PeakEnvelopeLanes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "DspMath.h"
#include "PeakEnvelopeLaneSteps.h"
#include "PeakEnvelopeShortcuts.h"

namespace ferrolith {

namespace {

using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));

// PeakEnvelopeLaneSteps for kGroups vectors of type V in one loop over the values.
template <typename V, int kGroups>
[[gnu::always_inline]] inline void StepLanes(PeakEnvelope* const* envelopes, const double* const* values,
                                             int32_t numEnvelopes, int32_t count) {
  using Steps = PeakEnvelopeLaneSteps<V, kGroups>;
  std::array<const double*, Steps::kLanes> from{};
  for (int l = 0; l < Steps::kLanes; ++l) from[static_cast<std::size_t>(l)] = values[l < numEnvelopes ? l : 0];
  Steps steps;
  steps.Load(envelopes, numEnvelopes);
  for (int32_t i = 0; i < count; ++i) {
    for (int g = 0; g < kGroups; ++g) {
      V v{};
      for (int w = 0; w < Steps::kWidth; ++w) v[w] = from[static_cast<std::size_t>(g * Steps::kWidth + w)][i];
      steps.Step(g, v);
    }
  }
  steps.Store(envelopes, numEnvelopes);
}

// The fewest vectors of V that hold numEnvelopes lanes.
template <typename V, int kMaxGroups>
[[gnu::always_inline]] inline void StepGroups(PeakEnvelope* const* envelopes, const double* const* values,
                                              int32_t numEnvelopes, int32_t count) {
  constexpr int kWidth = static_cast<int>(sizeof(V) / sizeof(double));
  if constexpr (kMaxGroups > 1) {
    if (numEnvelopes <= (kMaxGroups - 1) * kWidth) {
      StepGroups<V, kMaxGroups - 1>(envelopes, values, numEnvelopes, count);
      return;
    }
  }
  StepLanes<V, kMaxGroups>(envelopes, values, numEnvelopes, count);
}

void LanesPortable(PeakEnvelope* const* envelopes, const double* const* values, int32_t numEnvelopes, int32_t count) {
  StepGroups<Pair, 4>(envelopes, values, numEnvelopes, count);
}

__attribute__((target("avx2"))) void LanesAvx2(PeakEnvelope* const* envelopes, const double* const* values,
                                               int32_t numEnvelopes, int32_t count) {
  StepGroups<Quad, 2>(envelopes, values, numEnvelopes, count);
}

// The 4-wide steps with the wider set's instructions at hand. Eight lanes in one 8-wide vector
// measured slower here than two 4-wide vectors side by side: the compares into mask registers
// lengthen each chain's step, and the chain, not the count of instructions, sets the pace.
__attribute__((target("avx512f,avx512vl,avx512dq"))) void
LanesAvx512(PeakEnvelope* const* envelopes, const double* const* values, int32_t numEnvelopes, int32_t count) {
  StepGroups<Quad, 2>(envelopes, values, numEnvelopes, count);
}

// The steps of kChains envelopes that FollowsWithoutHold accepts over count (finite) values; each
// envelope is a scalar chain of a subtraction, a product, a sum and a maximum, and the chains run
// side by side in the processor. largest: each run's largest value.
template <int kChains>
void StepChainsWithoutHold(PeakEnvelope* const* envelopes, const double* const* values, const double* largest,
                           int32_t count) {
  std::array<double, kChains> level{}, release{};
  std::array<const double*, kChains> from{};
  for (std::size_t c = 0; c < kChains; ++c) {
    from[c] = values[c];
    level[c] = envelopes[c]->value;
    release[c] = envelopes[c]->release;
  }
  for (int32_t i = 0; i + 1 < count; ++i) {
    for (std::size_t c = 0; c < kChains; ++c) level[c] = StepWithoutHold(level[c], from[c][i], release[c]);
  }
  for (std::size_t c = 0; c < kChains; ++c) {
    const double before = level[c];
    level[c] = StepWithoutHold(level[c], from[c][count - 1], release[c]);
    FinishWithoutHold(*envelopes[c], before, level[c], from[c][count - 1], largest[c]);
  }
}

void StepChainsWithoutHold(PeakEnvelope* const* envelopes, const double* const* values, const double* largest,
                           int32_t numEnvelopes, int32_t count) {
  for (int32_t first = 0; first < numEnvelopes; first += 4) {
    switch (std::min(numEnvelopes - first, 4)) {
      case 1: StepChainsWithoutHold<1>(envelopes + first, values + first, largest + first, count); break;
      case 2: StepChainsWithoutHold<2>(envelopes + first, values + first, largest + first, count); break;
      case 3: StepChainsWithoutHold<3>(envelopes + first, values + first, largest + first, count); break;
      default: StepChainsWithoutHold<4>(envelopes + first, values + first, largest + first, count); break;
    }
  }
}

void StepLanesOnPath(VectorPath path, PeakEnvelope* const* envelopes, const double* const* values, int32_t numEnvelopes,
                     int32_t count) {
  switch (path) {
    case VectorPath::kAvx512: LanesAvx512(envelopes, values, numEnvelopes, count); break;
    case VectorPath::kAvx2: LanesAvx2(envelopes, values, numEnvelopes, count); break;
    case VectorPath::kPortable: LanesPortable(envelopes, values, numEnvelopes, count); break;
  }
}

} // namespace

void ProcessPeakEnvelopeLanes(VectorPath path, PeakEnvelope* const* envelopes, const double* const* values,
                              int32_t numEnvelopes, int32_t count) {
  if (numEnvelopes <= 0 || count <= 0) return;
  // Envelopes whose run takes a shortcut leave the lanes to the others.
  EnvelopeRunPlan<kMaxPeakEnvelopeLanes> plan;
  PlanEnvelopeRun(envelopes, values, numEnvelopes, count, plan);
  if (plan.numWithoutHold > 0)
    StepChainsWithoutHold(plan.withoutHold.data(), plan.withoutHoldValues.data(), plan.withoutHoldLargest.data(),
                          plan.numWithoutHold, count);
  if (plan.numInLanes > 0)
    StepLanesOnPath(path, plan.inLanes.data(), plan.inLanesValues.data(), plan.numInLanes, count);
}

void ProcessPeakEnvelopeLanes(PeakEnvelope* const* envelopes, const double* const* values, int32_t numEnvelopes,
                              int32_t count) {
  ProcessPeakEnvelopeLanes(BestVectorPath(), envelopes, values, numEnvelopes, count);
}

} // namespace ferrolith

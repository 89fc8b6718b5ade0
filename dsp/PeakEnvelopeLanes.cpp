// Wide vectors stay inside the functions built for them, where everything is inlined: none
// crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "PeakEnvelopeLanes.h"

#include <array>

#include "PeakEnvelopeLaneSteps.h"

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

} // namespace

void ProcessPeakEnvelopeLanes(VectorPath path, PeakEnvelope* const* envelopes, const double* const* values,
                              int32_t numEnvelopes, int32_t count) {
  if (numEnvelopes <= 0 || count <= 0) return;
  switch (path) {
    case VectorPath::kAvx512: LanesAvx512(envelopes, values, numEnvelopes, count); break;
    case VectorPath::kAvx2: LanesAvx2(envelopes, values, numEnvelopes, count); break;
    case VectorPath::kPortable: LanesPortable(envelopes, values, numEnvelopes, count); break;
  }
}

void ProcessPeakEnvelopeLanes(PeakEnvelope* const* envelopes, const double* const* values, int32_t numEnvelopes,
                              int32_t count) {
  ProcessPeakEnvelopeLanes(BestVectorPath(), envelopes, values, numEnvelopes, count);
}

} // namespace ferrolith

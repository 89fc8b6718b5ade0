// Wide vectors stay inside the functions built for them, where everything is inlined: none
// crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "PeakEnvelopeLanes.h"

#include <immintrin.h>

#include <array>

#include "PeakEnvelope.h"

namespace ferrolith {

namespace {

using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));

// Lane by lane the steps of PeakEnvelope::Process, for kGroups vectors of type V in one loop,
// written with selections instead of branches (a noisy signal makes the rise-or-fall decision
// unpredictable); the hold counter and state are kept as doubles, which hold their small whole values
// exactly. Lanes past numEnvelopes repeat envelope 0 and are not stored. No fused multiply-add
// on any path, so every product is rounded before its sum, as in the scalar code.
template <typename V, int kGroups>
[[gnu::always_inline]] inline void StepLanes(PeakEnvelope* const* envelopes, const double* const* values,
                                             int32_t numEnvelopes, int32_t count) {
  constexpr int kWidth = static_cast<int>(sizeof(V) / sizeof(double));
  constexpr int kLanes = kWidth * kGroups;
  std::array<const double*, kLanes> from{};
  V level[kGroups], largest[kGroups], held[kGroups], state[kGroups], attack[kGroups], release[kGroups], hold[kGroups];
  for (int l = 0; l < kLanes; ++l) {
    const int e = l < numEnvelopes ? l : 0;
    const PeakEnvelope& env = *envelopes[e];
    const int g = l / kWidth;
    const int w = l % kWidth;
    from[static_cast<std::size_t>(l)] = values[e];
    level[g][w] = env.value;
    largest[g][w] = env.maxValue;
    held[g][w] = env.holdCount;
    state[g][w] = env.state;
    attack[g][w] = env.attack;
    release[g][w] = env.release;
    hold[g][w] = env.holdSamples;
  }
  V zero, one, floor, holding, releasingState;
  for (int w = 0; w < kWidth; ++w) {
    zero[w] = 0.0;
    one[w] = 1.0;
    floor[w] = 1e-8;
    holding[w] = PeakEnvelope::kHolding;
    releasingState[w] = PeakEnvelope::kReleasing;
  }
  for (int32_t i = 0; i < count; ++i) {
    for (int g = 0; g < kGroups; ++g) {
      V v;
      for (int w = 0; w < kWidth; ++w) v[w] = from[static_cast<std::size_t>(g * kWidth + w)][i];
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
  }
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

// StepLanes for up to eight envelopes in one AVX-512 vector, its selections in mask registers
// (written with intrinsics: the compiler scalarises the generic 8-wide selections).
__attribute__((target("avx512f,avx512vl,avx512dq"))) void
OctetLanes(PeakEnvelope* const* envelopes, const double* const* values, int32_t numEnvelopes, int32_t count) {
  constexpr int kLanes = 8;
  std::array<const double*, kLanes> from{};
  alignas(64) double level[kLanes], largest[kLanes], held[kLanes], state[kLanes], attack[kLanes], release[kLanes],
      hold[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    const int e = l < numEnvelopes ? l : 0;
    const PeakEnvelope& env = *envelopes[e];
    from[static_cast<std::size_t>(l)] = values[e];
    level[l] = env.value;
    largest[l] = env.maxValue;
    held[l] = env.holdCount;
    state[l] = env.state;
    attack[l] = env.attack;
    release[l] = env.release;
    hold[l] = env.holdSamples;
  }
  __m512d levelV = _mm512_load_pd(level), largestV = _mm512_load_pd(largest), heldV = _mm512_load_pd(held),
          stateV = _mm512_load_pd(state);
  const __m512d attackV = _mm512_load_pd(attack), releaseV = _mm512_load_pd(release), holdV = _mm512_load_pd(hold);
  const __m512d zero = _mm512_setzero_pd();
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d floor = _mm512_set1_pd(1e-8);
  const __m512d holding = _mm512_set1_pd(PeakEnvelope::kHolding);
  const __m512d releasingState = _mm512_set1_pd(PeakEnvelope::kReleasing);
  const double *v0 = from[0], *v1 = from[1], *v2 = from[2], *v3 = from[3], *v4 = from[4], *v5 = from[5], *v6 = from[6],
               *v7 = from[7];
  for (int32_t i = 0; i < count; ++i) {
    __m512d v = _mm512_set_pd(v7[i], v6[i], v5[i], v4[i], v3[i], v2[i], v1[i], v0[i]);
    v = _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(_mm512_sub_pd(v, v), zero, _CMP_EQ_OQ), v); // non-finite as 0
    largestV = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(largestV, v, _CMP_LT_OQ), largestV, v);
    const __mmask8 rise = _mm512_cmp_pd_mask(v, levelV, _CMP_GT_OQ);
    const __mmask8 isHolding = _mm512_cmp_pd_mask(stateV, holding, _CMP_EQ_OQ);
    const __mmask8 releasing =
        static_cast<__mmask8>(~rise & (_mm512_cmp_pd_mask(stateV, releasingState, _CMP_EQ_OQ) |
                                       (isHolding & _mm512_cmp_pd_mask(heldV, holdV, _CMP_GE_OQ))));
    const __m512d difference = _mm512_sub_pd(levelV, v);
    const __m512d risen = _mm512_add_pd(_mm512_mul_pd(difference, attackV), v);
    const __m512d fallen = _mm512_add_pd(_mm512_mul_pd(difference, releaseV), v);
    heldV = _mm512_maskz_mov_pd(static_cast<__mmask8>(~rise),
                                _mm512_mask_blend_pd(isHolding, heldV, _mm512_add_pd(heldV, one)));
    stateV = _mm512_mask_blend_pd(rise, _mm512_mask_blend_pd(releasing, stateV, releasingState), holding);
    const __m512d next = _mm512_mask_blend_pd(rise, _mm512_mask_blend_pd(releasing, levelV, fallen), risen);
    levelV = _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(next, floor, _CMP_NLT_UQ), next);
  }
  _mm512_store_pd(level, levelV);
  _mm512_store_pd(largest, largestV);
  _mm512_store_pd(held, heldV);
  _mm512_store_pd(state, stateV);
  for (int l = 0; l < numEnvelopes && l < kLanes; ++l) {
    PeakEnvelope& env = *envelopes[l];
    env.value = level[l];
    env.maxValue = largest[l];
    env.holdCount = static_cast<int32_t>(held[l]);
    env.state = static_cast<int32_t>(state[l]);
  }
}

__attribute__((target("avx512f,avx512vl,avx512dq"))) void
LanesAvx512(PeakEnvelope* const* envelopes, const double* const* values, int32_t numEnvelopes, int32_t count) {
  // Up to four lanes fit a 4-wide vector, whose steps are as quick.
  if (numEnvelopes <= 4) StepLanes<Quad, 1>(envelopes, values, numEnvelopes, count);
  else OctetLanes(envelopes, values, numEnvelopes, count);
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

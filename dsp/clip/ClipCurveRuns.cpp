// Wide vectors stay inside the functions built for them, where everything is inlined: none
// crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "ClipCurveRuns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <immintrin.h>

#include "DspMath.h"
#include "PairLevelChains.h"

namespace ferrolith {

namespace {

using Pair = double __attribute__((vector_size(16)));
using PairMask = int64_t __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));
using QuadMask = int64_t __attribute__((vector_size(32)));

struct SeriesTanh {
  double k;
  double inverseCeiling;
  double inverseTanhK;
  double ceiling;
};

// The series Tanh curve for kLanes samples at once, lane by lane the steps of ClipCurve::Apply.
template <typename V, typename M, int kLanes>
[[gnu::always_inline]] inline void SeriesTanhLanes(const SeriesTanh& c, const double* in, double* out,
                                                   double* clipValues, double* amountValues) {
  V zero, one, x;
  M magnitude;
  for (int l = 0; l < kLanes; ++l) {
    zero[l] = 0.0;
    one[l] = 1.0;
    magnitude[l] = INT64_MAX;
  }
  std::memcpy(&x, in, sizeof x);
  x = (x - x == zero) ? x : zero; // non-finite samples as silence
  const V u = x * c.inverseCeiling;
  const M above = u > one;
  const M below = u < -one;
  const M clipped = above | below;
  // Clamped to the ceiling: where the sample is clipped, its sign, which is the curve's output there.
  const V inside = above ? one : (below ? -one : u);
  const V shaped = dspmath::TanhSeries(c.k * inside) * c.inverseTanhK;
  const V y = clipped ? inside : shaped;
  const V distance = reinterpret_cast<V>(reinterpret_cast<M>(shaped - u) & magnitude);
  const V clipValue = clipped ? one : zero;
  const V amount = clipped ? zero : distance;
  const V result = y * c.ceiling;
  // Whole vectors stored: lane by lane, the stores would each be a store of their own.
  std::memcpy(out, &result, sizeof result);
  std::memcpy(clipValues, &clipValue, sizeof clipValue);
  std::memcpy(amountValues, &amount, sizeof amount);
}

// The portable steps: pairs, then a last single sample.
[[gnu::always_inline]] inline void SeriesTanhTail(const SeriesTanh& c, const double* in, double* out,
                                                  double* clipValues, double* amountValues, int32_t i, int32_t count) {
  for (; i + 1 < count; i += 2)
    SeriesTanhLanes<Pair, PairMask, 2>(c, in + i, out + i, clipValues + i, amountValues + i);
  for (; i < count; ++i) {
    double x = in[i];
    x = x - x == 0.0 ? x : 0.0; // non-finite samples as silence
    const double u = x * c.inverseCeiling;
    const bool clipped = std::fabs(u) > 1.0;
    const double inside = std::min(1.0, std::max(-1.0, u)); // u itself where not clipped, else its sign
    const double shaped = dspmath::TanhSeries(c.k * inside) * c.inverseTanhK;
    const double y = clipped ? inside : shaped;
    clipValues[i] = clipped ? 1.0 : 0.0;
    amountValues[i] = clipped ? 0.0 : std::fabs(shaped - u);
    out[i] = y * c.ceiling;
  }
}

void RunPortable(const SeriesTanh& c, const double* in, double* out, double* clipValues, double* amountValues,
                 int32_t count) {
  SeriesTanhTail(c, in, out, clipValues, amountValues, 0, count);
}

// SeriesTanhLanes for four samples x (loaded by the caller, who may want them too), written with
// the set's own selections: the clamp as a minimum and a maximum (a < b ? a : b, as the
// instructions select), and the clip flag and the amount as masks of their values, where the
// vector extensions' selections come out as blends.
__attribute__((target("avx2"))) inline void SeriesTanhQuad(const SeriesTanh& c, __m256d x, double* out,
                                                           double* clipValues, double* amountValues) {
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
  // Non-finite samples as silence, so u is never NaN: x - x is 0 where x is finite, else NaN,
  // and only NaN is unordered with itself (no zero to keep in a register).
  const __m256d difference = _mm256_sub_pd(x, x);
  x = _mm256_and_pd(_mm256_cmp_pd(difference, difference, _CMP_ORD_Q), x);
  const __m256d u = x * c.inverseCeiling;
  const __m256d inside = _mm256_max_pd(_mm256_min_pd(u, one), _mm256_set1_pd(-1.0));
  // The clamp moved u exactly where |u| > 1.
  const __m256d clipped = _mm256_cmp_pd(inside, u, _CMP_NEQ_OQ);
  __m256d shaped = c.k * inside;
  dspmath::ApplyTanhSeries(shaped);
  shaped *= c.inverseTanhK;
  const __m256d y = _mm256_blendv_pd(shaped, inside, clipped);
  _mm256_storeu_pd(out, y * c.ceiling);
  _mm256_storeu_pd(clipValues, _mm256_and_pd(clipped, one));
  _mm256_storeu_pd(amountValues, _mm256_andnot_pd(clipped, _mm256_and_pd(shaped - u, magnitude)));
}

__attribute__((target("avx2"))) void RunAvx2(const SeriesTanh& curve, const double* in, double* out, double* clipValues,
                                             double* amountValues, int32_t count) {
  // A copy the stores cannot alias, so that its values stay in registers through the loop.
  const SeriesTanh c = curve;
  int32_t i = 0;
  for (; i + 3 < count; i += 4) SeriesTanhQuad(c, _mm256_loadu_pd(in + i), out + i, clipValues + i, amountValues + i);
  // The few samples past the quads (none in runs of whole quads) from the curve itself, so that
  // the copy's values need not outlast the loop.
  SeriesTanhTail(curve, in, out, clipValues, amountValues, i, count);
}

// The pair's level chains (PairLevelChains) in registers: the left and right levels as the two
// lanes of one vector, which take their steps together, and the larger magnitude's level in the
// low lane of another. Each step is the larger of the magnitude and its fall, as
// StepWithoutHold takes it on vectors: the same number as the chains' own choice between rise
// and fall, with no branch, so that the two chains beside each other cost one step.
struct ChainLanes {
  __m128d sides;
  __m128d sideReleases;
  __m128d larger;
  __m128d largerRelease;
};

__attribute__((target("avx2"))) inline ChainLanes LoadChainLanes(PairLevelChains& chains) {
  const auto& levels = chains.Levels();
  const auto& releases = chains.Releases();
  return {_mm_loadu_pd(&levels[1]), _mm_loadu_pd(&releases[1]), _mm_set_sd(levels[0]), _mm_set_sd(releases[0])};
}

__attribute__((target("avx2"))) inline void StoreChainLanes(const ChainLanes& lanes, PairLevelChains& chains) {
  auto& levels = chains.Levels();
  levels[0] = _mm_cvtsd_f64(lanes.larger);
  _mm_storeu_pd(&levels[1], lanes.sides);
}

// One step of the chains on one sample's magnitudes: sides holds the left's and the right's,
// larger in its low lane the larger of them.
__attribute__((target("avx2"))) inline void StepChainLanes(ChainLanes& lanes, __m128d sides, __m128d larger) {
  const __m128d sidesFallen = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(lanes.sides, sides), lanes.sideReleases), sides);
  lanes.sides = _mm_max_pd(sides, sidesFallen);
  const __m128d largerFallen = _mm_add_sd(_mm_mul_sd(_mm_sub_sd(lanes.larger, larger), lanes.largerRelease), larger);
  lanes.larger = _mm_max_sd(larger, largerFallen);
}

// The chains' steps on the four samples xl and xr, or on the first steps of them where fewer.
__attribute__((target("avx2"))) inline void StepChainQuad(ChainLanes& lanes, __m256d xl, __m256d xr, int32_t steps) {
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
  const __m256d l = _mm256_and_pd(xl, magnitude);
  const __m256d r = _mm256_and_pd(xr, magnitude);
  // max(l, r) as std::max(l, r) takes it: r where l < r, else l.
  const __m256d larger = _mm256_max_pd(r, l);
  // Lanes k and k + 2 of left beside right: sides of samples 0 and 2, then 1 and 3.
  const __m256d evenSides = _mm256_unpacklo_pd(l, r);
  const __m256d oddSides = _mm256_unpackhi_pd(l, r);
  const __m128d largerLow = _mm256_castpd256_pd128(larger);
  const __m128d largerHigh = _mm256_extractf128_pd(larger, 1);
  // Held as the plain vector type: std::array drops the attributes of __m128d.
  const std::array<Pair, 4> sides{Pair(_mm256_castpd256_pd128(evenSides)), Pair(_mm256_castpd256_pd128(oddSides)),
                                  Pair(_mm256_extractf128_pd(evenSides, 1)), Pair(_mm256_extractf128_pd(oddSides, 1))};
  const std::array<Pair, 4> largers{Pair(largerLow), Pair(_mm_unpackhi_pd(largerLow, largerLow)), Pair(largerHigh),
                                    Pair(_mm_unpackhi_pd(largerHigh, largerHigh))};
  if (steps >= 4) {
    for (std::size_t k = 0; k < 4; ++k) StepChainLanes(lanes, __m128d(sides[k]), __m128d(largers[k]));
  } else {
    for (std::size_t k = 0; k < 4; ++k) {
      if (static_cast<int32_t>(k) < steps) StepChainLanes(lanes, __m128d(sides[k]), __m128d(largers[k]));
    }
  }
}

// The chains' step on one sample of each side.
__attribute__((target("avx2"))) inline void StepChainSample(ChainLanes& lanes, double left, double right) {
  const __m128d sides = _mm_and_pd(_mm_set_pd(right, left), _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX)));
  StepChainLanes(lanes, sides, _mm_max_sd(_mm_unpackhi_pd(sides, sides), sides));
}

// RunAvx2 for two curves, with the chains' steps for every sample they take beside the curves'
// quads.
__attribute__((target("avx2"))) void PairRunAvx2(const SeriesTanh& left, const double* inL, double* outL, double* clipL,
                                                 double* amountL, const SeriesTanh& right, const double* inR,
                                                 double* outR, double* clipR, double* amountR, int32_t count,
                                                 PairLevelChains& chains) {
  // Copies the stores cannot alias, so that they stay in registers through the loop.
  const SeriesTanh l = left;
  const SeriesTanh r = right;
  ChainLanes lanes = LoadChainLanes(chains);
  const int32_t steps = chains.Steps();
  int32_t i = 0;
  for (; i + 3 < count; i += 4) {
    const __m256d xl = _mm256_loadu_pd(inL + i);
    const __m256d xr = _mm256_loadu_pd(inR + i);
    SeriesTanhQuad(l, xl, outL + i, clipL + i, amountL + i);
    SeriesTanhQuad(r, xr, outR + i, clipR + i, amountR + i);
    StepChainQuad(lanes, xl, xr, steps - i);
  }
  for (int32_t k = i; k < steps; ++k) StepChainSample(lanes, inL[k], inR[k]);
  StoreChainLanes(lanes, chains);
  // The samples past the quads from the curves themselves, as in RunAvx2.
  SeriesTanhTail(left, inL, outL, clipL, amountL, i, count);
  SeriesTanhTail(right, inR, outR, clipR, amountR, i, count);
}

// SeriesTanhLanes for eight samples, written with the set's own compares into mask registers:
// selections on 8-wide vector masks otherwise come out lane by lane.
__attribute__((target("avx512f,avx512vl,avx512dq"))) inline void
SeriesTanhOctet(const SeriesTanh& c, const double* in, double* out, double* clipValues, double* amountValues) {
  const __m512d zero = _mm512_setzero_pd();
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d minusOne = _mm512_set1_pd(-1.0);
  __m512d x = _mm512_loadu_pd(in);
  // Non-finite samples as silence: the lanes that are neither infinite nor NaN are kept (the
  // classes quiet NaN, +infinity, -infinity and signalling NaN).
  constexpr int kInfiniteOrNaN = 0x01 | 0x08 | 0x10 | 0x80;
  x = _mm512_maskz_mov_pd(static_cast<__mmask8>(~_mm512_fpclass_pd_mask(x, kInfiniteOrNaN)), x);
  const __m512d u = x * c.inverseCeiling;
  const __mmask8 clipped = _mm512_cmp_pd_mask(_mm512_abs_pd(u), one, _CMP_GT_OQ);
  // Clamped to the ceiling: where the sample is clipped, its sign, which is the curve's output there.
  // (The zero-masking forms with every lane kept: GCC 12 takes the plain ones' undefined
  // pass-through vector for an uninitialized read.)
  constexpr __mmask8 kAll = 0xFF;
  const __m512d inside = _mm512_maskz_max_pd(kAll, _mm512_maskz_min_pd(kAll, u, one), minusOne);
  __m512d shaped = c.k * inside;
  dspmath::ApplyTanhSeries(shaped);
  shaped *= c.inverseTanhK;
  const __m512d y = _mm512_mask_blend_pd(clipped, shaped, inside);
  const __m512d distance = _mm512_abs_pd(shaped - u);
  _mm512_storeu_pd(out, y * c.ceiling);
  _mm512_storeu_pd(clipValues, _mm512_maskz_mov_pd(clipped, one));
  _mm512_storeu_pd(amountValues, _mm512_mask_blend_pd(clipped, distance, zero));
}

__attribute__((target("avx512f,avx512vl,avx512dq"))) void
RunAvx512(const SeriesTanh& c, const double* in, double* out, double* clipValues, double* amountValues, int32_t count) {
  int32_t i = 0;
  for (; i + 7 < count; i += 8) SeriesTanhOctet(c, in + i, out + i, clipValues + i, amountValues + i);
  for (; i + 3 < count; i += 4)
    SeriesTanhLanes<Quad, QuadMask, 4>(c, in + i, out + i, clipValues + i, amountValues + i);
  SeriesTanhTail(c, in, out, clipValues, amountValues, i, count);
}

} // namespace

bool ServesSeriesTanh(const ClipCurve& curve) {
  return curve.curveType == kCurveTanh && curve.ceiling > 0.0 && curve.tanhSteepness < dspmath::kTanhSeriesLimit;
}

void ClipSeriesTanhRun(VectorPath path, const ClipCurve& curve, const double* in, double* out, double* clipValues,
                       double* amountValues, int32_t count) {
  const SeriesTanh c{curve.tanhSteepness, curve.inverseCeiling, curve.inverseTanhK, curve.ceiling};
  switch (path) {
    case VectorPath::kAvx512: RunAvx512(c, in, out, clipValues, amountValues, count); break;
    case VectorPath::kAvx2: RunAvx2(c, in, out, clipValues, amountValues, count); break;
    case VectorPath::kPortable: RunPortable(c, in, out, clipValues, amountValues, count); break;
  }
}

void ClipSeriesTanhPairRunAvx2(const ClipCurve& left, const double* inL, double* outL, double* clipL, double* amountL,
                               const ClipCurve& right, const double* inR, double* outR, double* clipR, double* amountR,
                               int32_t count, PairLevelChains& chains) {
  const SeriesTanh l{left.tanhSteepness, left.inverseCeiling, left.inverseTanhK, left.ceiling};
  const SeriesTanh r{right.tanhSteepness, right.inverseCeiling, right.inverseTanhK, right.ceiling};
  PairRunAvx2(l, inL, outL, clipL, amountL, r, inR, outR, clipR, amountR, count, chains);
}

void ClipSeriesTanhRun(const ClipCurve& curve, const double* in, double* out, double* clipValues, double* amountValues,
                       int32_t count) {
  ClipSeriesTanhRun(BestVectorPath(), curve, in, out, clipValues, amountValues, count);
}

} // namespace ferrolith

// Wide vectors stay inside the functions built for them, where everything is inlined: none
// crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "ClipCurveRuns.h"

#include <algorithm>
#include <cmath>

#include "DspMath.h"

namespace ferrolith {

namespace {

using Pair = double __attribute__((vector_size(16)));
using PairMask = int64_t __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));
using QuadMask = int64_t __attribute__((vector_size(32)));
using Octet = double __attribute__((vector_size(64)));
using OctetMask = int64_t __attribute__((vector_size(64)));

// The four ClipCurve values the loops need, copied into plain doubles so that each lane reads the
// same constants.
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
    x[l] = in[l];
  }
  // x - x is zero only for a finite x; infinity or NaN gives NaN, the comparison fails, and that
  // lane becomes 0.
  x = (x - x == zero) ? x : zero; // non-finite samples as silence
  const V u = x * c.inverseCeiling;
  const M above = u > one;
  const M below = u < -one;
  const M clipped = above | below;
  // u is clamped to [-1, 1] before the series. For example, with ceiling 0.5 and x 0.8, u is 1.6,
  // so inside is 1, y is 1, the output is 0.5, clipValue is 1 and amount is 0.
  const V inside = above ? one : (below ? -one : u);
  const V shaped = dspmath::TanhSeries(c.k * inside) * c.inverseTanhK;
  const V y = clipped ? (u > zero ? one : -one) : shaped;
  // Masking with INT64_MAX clears the sign bit of each lane, which gives fabs lane by lane.
  const V distance = reinterpret_cast<V>(reinterpret_cast<M>(shaped - u) & magnitude);
  const V clipValue = clipped ? one : zero;
  const V amount = clipped ? zero : distance;
  const V result = y * c.ceiling;
  for (int l = 0; l < kLanes; ++l) {
    out[l] = result[l];
    clipValues[l] = clipValue[l];
    amountValues[l] = amount[l];
  }
}

// The portable steps: pairs, then a last single sample.
[[gnu::always_inline]] inline void SeriesTanhTail(const SeriesTanh& c, const double* in, double* out,
                                                  double* clipValues, double* amountValues, int32_t i, int32_t count) {
  // Pairs are taken while two samples remain. Entering with i 4 and count 7, the pair 4-5 is
  // shaped here and sample 6 is shaped by the scalar loop.
  for (; i + 1 < count; i += 2)
    SeriesTanhLanes<Pair, PairMask, 2>(c, in + i, out + i, clipValues + i, amountValues + i);
  for (; i < count; ++i) {
    double x = in[i];
    x = x - x == 0.0 ? x : 0.0; // non-finite samples as silence
    const double u = x * c.inverseCeiling;
    const bool clipped = std::fabs(u) > 1.0;
    const double inside = std::min(1.0, std::max(-1.0, u)); // u itself where not clipped
    const double shaped = dspmath::TanhSeries(c.k * inside) * c.inverseTanhK;
    const double y = clipped ? (u > 0.0 ? 1.0 : -1.0) : shaped;
    clipValues[i] = clipped ? 1.0 : 0.0;
    // The amount is the distance the curve moved an unclipped sample; clipped samples score 1 in
    // clipValues and 0 here.
    amountValues[i] = clipped ? 0.0 : std::fabs(shaped - u);
    out[i] = y * c.ceiling;
  }
}

void RunPortable(const SeriesTanh& c, const double* in, double* out, double* clipValues, double* amountValues,
                 int32_t count) {
  SeriesTanhTail(c, in, out, clipValues, amountValues, 0, count);
}

__attribute__((target("avx2"))) void RunAvx2(const SeriesTanh& c, const double* in, double* out, double* clipValues,
                                             double* amountValues, int32_t count) {
  int32_t i = 0;
  // Quads stop once fewer than four samples remain. With count 10, quads cover 0-3 and 4-7, and
  // the tail shapes 8-9 as one pair.
  for (; i + 3 < count; i += 4)
    SeriesTanhLanes<Quad, QuadMask, 4>(c, in + i, out + i, clipValues + i, amountValues + i);
  SeriesTanhTail(c, in, out, clipValues, amountValues, i, count);
}

__attribute__((target("avx512f,avx512vl,avx512dq"))) void
RunAvx512(const SeriesTanh& c, const double* in, double* out, double* clipValues, double* amountValues, int32_t count) {
  int32_t i = 0;
  // With count 13, one octet covers 0-7, one quad covers 8-11, and the tail shapes sample 12
  // alone.
  for (; i + 7 < count; i += 8)
    SeriesTanhLanes<Octet, OctetMask, 8>(c, in + i, out + i, clipValues + i, amountValues + i);
  for (; i + 3 < count; i += 4)
    SeriesTanhLanes<Quad, QuadMask, 4>(c, in + i, out + i, clipValues + i, amountValues + i);
  SeriesTanhTail(c, in, out, clipValues, amountValues, i, count);
}

} // namespace

bool ServesSeriesTanh(const ClipCurve& curve) {
  // Only a Tanh curve with a positive ceiling and a steepness below the series limit qualifies.
  // ClipSeriesTanhRun does not check this itself.
  return curve.curveType == kCurveTanh && curve.ceiling > 0.0 && curve.tanhSteepness < dspmath::kTanhSeriesLimit;
}

void ClipSeriesTanhRun(VectorPath path, const ClipCurve& curve, const double* in, double* out, double* clipValues,
                       double* amountValues, int32_t count) {
  const SeriesTanh c{curve.tanhSteepness, curve.inverseCeiling, curve.inverseTanhK, curve.ceiling};
  // Every path computes the same per-sample steps and differs only in how many lanes it works at
  // once before falling back to pairs and single samples.
  switch (path) {
    case VectorPath::kAvx512: RunAvx512(c, in, out, clipValues, amountValues, count); break;
    case VectorPath::kAvx2: RunAvx2(c, in, out, clipValues, amountValues, count); break;
    case VectorPath::kPortable: RunPortable(c, in, out, clipValues, amountValues, count); break;
  }
}

void ClipSeriesTanhRun(const ClipCurve& curve, const double* in, double* out, double* clipValues, double* amountValues,
                       int32_t count) {
  // BestVectorPath() picks the path for the running processor.
  ClipSeriesTanhRun(BestVectorPath(), curve, in, out, clipValues, amountValues, count);
}

} // namespace ferrolith

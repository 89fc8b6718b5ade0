// The 4-wide Tanh steps use the 32-byte vectors of AVX2 only inside the function built for it,
// where everything is inlined: no such vector crosses a call, so the ABI note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "ClipUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "DspMath.h"

namespace ferrolith {

ClipUnitSettings ClipUnitSettings::HardClip(double ceilingP_dB, double ceilingN_dB, bool singleMode) {
  ClipUnitSettings s;
  s.curveType = kCurveHardClip;
  s.positiveOn = true;
  s.negativeOn = true;
  s.singleMode = singleMode;
  s.ceilingP_dB = ceilingP_dB;
  s.ceilingN_dB = ceilingN_dB;
  s.toneP_pct = 100.0;
  s.toneN_pct = 100.0;
  s.advanced_pct.fill(0.0);
  s.feedback_pct = 0.0;
  s.drive_pct = 0.0;
  s.saturationOn = false;
  s.saturationType = 0;
  return s;
}

void ClipUnit::Reset(double rate, DriftGenerator& drift) {
  if (mMetered) {
    mClipMeter.Init(rate);
    mAmountMeter.Init(rate);
  }
  mDual = false;
  mCache = ClipUnitSettings{};
  mHasSettings = false;
  mTube.Reset(rate, drift.NextCounter());
  mTape.Reset(rate, drift.NextCounter());
  mTubeSelected = true;
  mSaturationOn = false;
  mDrive_pct = 0.0;
}

bool ClipUnit::Setup(const ClipUnitSettings& settings, bool smartSilence) {
  mSmartSilence = smartSilence;
  if (mHasSettings && settings == mCache) return false;
  mCache = settings;
  mHasSettings = true;
  mDual = !settings.singleMode;
  mSaturationOn = settings.saturationOn;
  ComputeCoefficients();
  return true;
}

void ClipUnit::ComputeCoefficients() {
  mPositive.Configure(mCache.curveType, mCache.ceilingP_dB, mCache.toneP_pct, mCache.advanced_pct);
  mNegative.Configure(mCache.curveType, mCache.ceilingN_dB, mCache.toneN_pct, mCache.advanced_pct);
  const int32_t type = mCache.saturationType;
  if (type >= kTubeClean && type <= kTapeDirty) {
    mDrive_pct = mCache.drive_pct;
    mTubeSelected = type <= kTubeDirty;
    (mTubeSelected ? mTube : mTape).Configure(type, mCache.drive_pct / 100.0, mCache.feedback_pct);
  }
}

namespace {

using Pair = double __attribute__((vector_size(16)));
using PairMask = int64_t __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));
using QuadMask = int64_t __attribute__((vector_size(32)));

// The series Tanh curve for kLanes samples at once, lane by lane the steps of the scalar loop in
// ClipBlock (and so of ClipCurve::Apply).
template <typename V, typename M, int kLanes>
[[gnu::always_inline]] inline void ClipSeriesTanhLanes(const double* in, double* out, double* clipValues,
                                                       double* amountValues, double k, double inverseCeiling,
                                                       double inverseTanhK, double ceiling) {
  V zero, one, x;
  M magnitude;
  for (int l = 0; l < kLanes; ++l) {
    zero[l] = 0.0;
    one[l] = 1.0;
    magnitude[l] = INT64_MAX;
    x[l] = in[l];
  }
  x = (x - x == zero) ? x : zero; // non-finite samples as silence
  const V u = x * inverseCeiling;
  const M above = u > one;
  const M below = u < -one;
  const M clipped = above | below;
  const V inside = above ? one : (below ? -one : u);
  const V shaped = dspmath::TanhSeries(k * inside) * inverseTanhK;
  const V y = clipped ? (u > zero ? one : -one) : shaped;
  const V distance = reinterpret_cast<V>(reinterpret_cast<M>(shaped - u) & magnitude);
  const V clipValue = clipped ? one : zero;
  const V amount = clipped ? zero : distance;
  const V result = y * ceiling;
  for (int l = 0; l < kLanes; ++l) {
    out[l] = result[l];
    clipValues[l] = clipValue[l];
    amountValues[l] = amount[l];
  }
}

// Four samples at a time, for AVX2 alone (no FMA, so the products round as in the scalar
// steps); returns how many of the n samples it shaped, a multiple of four.
__attribute__((target("avx2"))) int32_t ClipSeriesTanhQuads(const double* in, double* out, double* clipValues,
                                                            double* amountValues, int32_t n, double k,
                                                            double inverseCeiling, double inverseTanhK,
                                                            double ceiling) {
  int32_t i = 0;
  for (; i + 3 < n; i += 4) {
    ClipSeriesTanhLanes<Quad, QuadMask, 4>(in + i, out + i, clipValues + i, amountValues + i, k, inverseCeiling,
                                           inverseTanhK, ceiling);
  }
  return i;
}

int32_t NoQuads(const double*, double*, double*, double*, int32_t, double, double, double, double) { return 0; }

using QuadsFunction = int32_t (*)(const double*, double*, double*, double*, int32_t, double, double, double, double);

// A plain processor check once, rather than an ifunc resolver, which runs before sanitizer
// runtimes are ready.
QuadsFunction ChooseQuads() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? ClipSeriesTanhQuads : NoQuads;
}

} // namespace

void ClipUnit::ShapeRun(const double* in, double* out, int32_t n, RunValues& clipValues, RunValues& amountValues) {
  const bool positiveOn = !mHasSettings || mCache.positiveOn;
  // The default sound: one Tanh curve at a tone low enough for the series everywhere below the
  // ceiling, no saturation. Written without branches, four samples at a time where the processor
  // has AVX2, else two; the values are those of Shape.
  const ClipCurve& c = mPositive;
  const bool seriesTanh = !mDual && !mSaturationOn && positiveOn && c.curveType == kCurveTanh && c.ceiling > 0.0 &&
                          c.tanhSteepness < dspmath::kTanhSeriesLimit;
  if (seriesTanh) {
    const double inverseCeiling = c.inverseCeiling;
    const double ceiling = c.ceiling;
    const double k = c.tanhSteepness;
    const double inverseTanhK = c.inverseTanhK;
    static const QuadsFunction quads = ChooseQuads();
    int32_t i = quads(in, out, clipValues.data(), amountValues.data(), n, k, inverseCeiling, inverseTanhK, ceiling);
    for (; i + 1 < n; i += 2) {
      ClipSeriesTanhLanes<Pair, PairMask, 2>(in + i, out + i, clipValues.data() + i, amountValues.data() + i, k,
                                             inverseCeiling, inverseTanhK, ceiling);
    }
    for (; i < n; ++i) {
      double x = in[i];
      x = x - x == 0.0 ? x : 0.0; // non-finite samples as silence
      const double u = x * inverseCeiling;
      const bool clipped = std::fabs(u) > 1.0;
      const double inside = std::min(1.0, std::max(-1.0, u)); // u itself where not clipped
      const double shaped = dspmath::TanhSeries(k * inside) * inverseTanhK;
      const double y = clipped ? (u > 0.0 ? 1.0 : -1.0) : shaped;
      clipValues[static_cast<std::size_t>(i)] = clipped ? 1.0 : 0.0;
      amountValues[static_cast<std::size_t>(i)] = clipped ? 0.0 : std::fabs(shaped - u);
      out[i] = y * ceiling;
    }
    if (n > 0) {
      // The curve's last-sample fields, as Apply leaves them.
      mPositive.clipped = clipValues[static_cast<std::size_t>(n - 1)] != 0.0;
      mPositive.amount = amountValues[static_cast<std::size_t>(n - 1)];
    }
  } else if (mSaturationOn) {
    // The saturation over the whole run first, so that its exp, tanh, sin and tan run as vectors.
    static_assert(kRunLength <= SaturationModel::kMaxRun);
    RunValues guarded;
    RunValues saturated;
    for (int32_t i = 0; i < n; ++i) guarded[static_cast<std::size_t>(i)] = std::isfinite(in[i]) ? in[i] : 0.0;
    const double drive = mDrive_pct / 100.0;
    if (mTubeSelected) mTube.SaturateTubeRun(guarded.data(), saturated.data(), n, drive);
    else mTape.SaturateTapeRun(guarded.data(), saturated.data(), n, drive);
    for (int32_t i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      out[i] = ShapeCurves(saturated[k], std::fabs(saturated[k] - guarded[k]), clipValues[k], amountValues[k]);
    }
  } else {
    for (int32_t i = 0; i < n; ++i) {
      const double x = in[i];
      out[i] = Shape(std::isfinite(x) ? x : 0.0, clipValues[static_cast<std::size_t>(i)],
                     amountValues[static_cast<std::size_t>(i)]);
    }
  }
}

void ClipUnit::ClipBlock(const double* in, double* out, int32_t count) {
  if (mSmartSilence || !mMetered) {
    for (int32_t i = 0; i < count; ++i) out[i] = ClipSample(in[i]);
    return;
  }
  RunValues clipValues;
  RunValues amountValues;
  for (int32_t start = 0; start < count; start += kRunLength) {
    const int32_t n = std::min(kRunLength, count - start);
    ShapeRun(in + start, out + start, n, clipValues, amountValues);
    ScoreMeter::AddSamples(mClipMeter, clipValues.data(), mAmountMeter, amountValues.data(), n);
  }
}

void ClipUnit::ClipBlockPair(ClipUnit& left, const double* inL, double* outL, ClipUnit& right, const double* inR,
                             double* outR, int32_t count) {
  if (left.mSmartSilence || !left.mMetered || right.mSmartSilence || !right.mMetered || &left == &right) {
    left.ClipBlock(inL, outL, count);
    right.ClipBlock(inR, outR, count);
    return;
  }
  RunValues clipL;
  RunValues amountL;
  RunValues clipR;
  RunValues amountR;
  for (int32_t start = 0; start < count; start += kRunLength) {
    const int32_t n = std::min(kRunLength, count - start);
    left.ShapeRun(inL + start, outL + start, n, clipL, amountL);
    right.ShapeRun(inR + start, outR + start, n, clipR, amountR);
    ScoreMeter::AddSamples({&left.mClipMeter, &left.mAmountMeter, &right.mClipMeter, &right.mAmountMeter},
                           {clipL.data(), amountL.data(), clipR.data(), amountR.data()}, n);
  }
}

} // namespace ferrolith

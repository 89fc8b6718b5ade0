/*
 * Clips one channel, a sample or a block at a time, through an optional tube or tape saturation
 * and then the positive and negative curves, and feeds the clip and amount meters. Reset comes
 * first and forgets the settings; Setup then stores them in mCache and reconfigures the curves and
 * the saturation only when they differ from the cached ones. ClipBlock cuts a block into runs of
 * kRunLength samples. For each run, ShapeRun picks the vectorised default curve, saturation over
 * the whole run, or per-sample Shape, and the meters then take the run's values. ClipBlockPair
 * does the same for a stereo pair, letting their meters, saturation and level chains step side by
 * side.
 */
#include "ClipUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ClipCurveRuns.h"
#include "DspMath.h"
#include "PairLevelChains.h"
#include "VectorPathWork.h"

namespace ferrolith {

namespace {

// Non-finite samples as silence, in vectors of the processor's path.
void GuardRun(const double* __restrict in, double* __restrict guarded, int32_t n) {
  OnPath(
      BestVectorPath(), [=]() __attribute__((always_inline)) {
        // std::isfinite rejects NaN and both infinities, so an input of +inf is stored as 0.0.
        for (int32_t i = 0; i < n; ++i) guarded[i] = std::isfinite(in[i]) ? in[i] : 0.0;
      });
}

// The saturation's amounts, |saturated - guarded|.
void AmountRun(const double* __restrict guarded, const double* __restrict saturated, double* __restrict amounts,
               int32_t n) {
  OnPath(
      BestVectorPath(), [=]() __attribute__((always_inline)) {
        // For example, guarded 0.5 and saturated 0.45 give an amount of 0.05.
        for (int32_t i = 0; i < n; ++i) amounts[i] = std::fabs(saturated[i] - guarded[i]);
      });
}

} // namespace

// Both halves are on with tone at 100 and the advanced values at 0, so only the ceilings shape the
// sound.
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
  // Only metered units have meters to time, which is why an unmetered unit allocates no meter
  // buffers.
  if (mMetered) {
    mClipMeter.Init(rate);
    mAmountMeter.Init(rate);
  }
  mDual = false;
  mCache = ClipUnitSettings{};
  // With no cached settings, the next Setup always recomputes, and ShapeCurves counts both halves
  // as on until then.
  mHasSettings = false;
  // The tube and then the tape each take the next drift counter, so the two models run on
  // different counters.
  mTube.Reset(rate, drift.NextCounter());
  mTape.Reset(rate, drift.NextCounter());
  mTubeSelected = true;
  mSaturationOn = false;
  mDrive_pct = 0.0;
}

bool ClipUnit::Setup(const ClipUnitSettings& settings, bool smartSilence) {
  // Smart silence is not part of ClipUnitSettings, so it is stored even when the comparison below
  // returns early.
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
  // Both halves get the same eight advanced values; each curve reads its own half of them.
  mPositive.Configure(mCache.curveType, mCache.ceilingP_dB, mCache.toneP_pct, mCache.advanced_pct);
  mNegative.Configure(mCache.curveType, mCache.ceilingN_dB, mCache.toneN_pct, mCache.advanced_pct);
  const int32_t type = mCache.saturationType;
  // A type outside this range leaves the drive and the selected model as they were, whatever
  // saturationOn says.
  if (type >= kTubeClean && type <= kTapeDirty) {
    mDrive_pct = mCache.drive_pct;
    mTubeSelected = type <= kTubeDirty;
    (mTubeSelected ? mTube : mTape).Configure(type, mCache.drive_pct / 100.0, mCache.feedback_pct);
  }
}

// The default sound: one Tanh curve at a tone low enough for the series everywhere below the
// ceiling, no saturation; run as vectors, with the values of Shape.
bool ClipUnit::ShapesSeriesTanhAlone() const {
  const bool positiveOn = !mHasSettings || mCache.positiveOn;
  return !mDual && !mSaturationOn && positiveOn && ServesSeriesTanh(mPositive);
}

void ClipUnit::KeepLastOfRun(const RunValues& clipValues, const RunValues& amountValues, int32_t n) {
  // n must be at least 1, since the last index is n - 1.
  mPositive.clipped = clipValues[static_cast<std::size_t>(n - 1)] != 0.0;
  mPositive.amount = amountValues[static_cast<std::size_t>(n - 1)];
}

void ClipUnit::ShapeRun(const double* in, double* out, int32_t n, RunValues& clipValues, RunValues& amountValues) {
  // Three ways through a run: the default curve alone as vectors, saturation first, or Shape per
  // sample.
  if (ShapesSeriesTanhAlone()) {
    ClipSeriesTanhRun(mPositive, in, out, clipValues.data(), amountValues.data(), n);
    if (n > 0) KeepLastOfRun(clipValues, amountValues, n);
  } else if (mSaturationOn) {
    // The saturation over the whole run first, so that its exp, tanh, sin and tan run as vectors.
    static_assert(kRunLength <= SaturationModel::kMaxRun);
    RunValues guarded;
    RunValues saturated;
    // Guarding first gives the saturation only finite input, as ClipSample's zeroing does sample
    // by sample.
    GuardRun(in, guarded.data(), n);
    const double drive = mDrive_pct / 100.0;
    if (mTubeSelected) mTube.SaturateTubeRun(guarded.data(), saturated.data(), n, drive);
    else mTape.SaturateTapeRun(guarded.data(), saturated.data(), n, drive);
    ShapeSaturatedRun(guarded.data(), saturated.data(), out, n, clipValues, amountValues);
  } else {
    // This path never checks smart silence, because ClipBlock only reaches ShapeRun when smart
    // silence is off.
    for (int32_t i = 0; i < n; ++i) {
      const double x = in[i];
      out[i] = Shape(std::isfinite(x) ? x : 0.0, clipValues[static_cast<std::size_t>(i)],
                     amountValues[static_cast<std::size_t>(i)]);
    }
  }
}

void ClipUnit::ShapeSaturatedRun(const double* guarded, const double* saturated, double* out, int32_t n,
                                 RunValues& clipValues, RunValues& amountValues) {
  const bool positiveOn = !mHasSettings || mCache.positiveOn;
  // Unlike ShapesSeriesTanhAlone, this test leaves out mSaturationOn, since saturation has already
  // run here; n > 0 protects the n - 1 index.
  if (!mDual && positiveOn && ServesSeriesTanh(mPositive) && n > 0) {
    // The default curve as vectors; the amount meter takes the saturation's amounts.
    ClipSeriesTanhRun(mPositive, saturated, out, clipValues.data(), amountValues.data(), n);
    mPositive.clipped = clipValues[static_cast<std::size_t>(n - 1)] != 0.0;
    mPositive.amount = amountValues[static_cast<std::size_t>(n - 1)];
    // Overwriting the curve's amounts with the saturation's matches ShapeCurves in single mode
    // with saturation on. The curve's own last amount was already kept above.
    AmountRun(guarded, saturated, amountValues.data(), n);
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // In dual mode, or with another curve, each sample goes through ShapeCurves with its
    // saturation amount.
    out[i] = ShapeCurves(saturated[i], std::fabs(saturated[i] - guarded[i]), clipValues[k], amountValues[k]);
  }
}

void ClipUnit::ShapeSaturatedPairRun(ClipUnit& left, const double* inL, double* outL, RunValues& clipL,
                                     RunValues& amountL, ClipUnit& right, const double* inR, double* outR,
                                     RunValues& clipR, RunValues& amountR, int32_t n) {
  RunValues guardedL;
  RunValues guardedR;
  RunValues saturatedL;
  RunValues saturatedR;
  GuardRun(inL, guardedL.data(), n);
  GuardRun(inR, guardedR.data(), n);
  // The drive comes from the left unit alone; ClipBlockPair only calls this when both units have
  // equal drives and the same model kind.
  const double drive = left.mDrive_pct / 100.0;
  if (left.mTubeSelected) {
    SaturationModel::SaturateTubeRunPair(left.mTube, guardedL.data(), saturatedL.data(), right.mTube, guardedR.data(),
                                         saturatedR.data(), n, drive);
  } else {
    SaturationModel::SaturateTapeRunPair(left.mTape, guardedL.data(), saturatedL.data(), right.mTape, guardedR.data(),
                                         saturatedR.data(), n, drive);
  }
  // Only the saturation is paired; each unit's curves and meter values then come from its own
  // state.
  left.ShapeSaturatedRun(guardedL.data(), saturatedL.data(), outL, n, clipL, amountL);
  right.ShapeSaturatedRun(guardedR.data(), saturatedR.data(), outR, n, clipR, amountR);
}

void ClipUnit::ClipBlock(const double* in, double* out, int32_t count) {
  // Smart silence needs the per-sample test in ClipSample, and an unmetered unit has no run values
  // to feed.
  if (mSmartSilence || !mMetered) {
    for (int32_t i = 0; i < count; ++i) out[i] = ClipSample(in[i]);
    return;
  }
  RunValues clipValues;
  RunValues amountValues;
  for (int32_t start = 0; start < count; start += kRunLength) {
    // For example, a count of 150 gives runs of 64, 64 and 22 samples.
    const int32_t n = std::min(kRunLength, count - start);
    ShapeRun(in + start, out + start, n, clipValues, amountValues);
    ScoreMeter::AddSamples(mClipMeter, clipValues.data(), mAmountMeter, amountValues.data(), n);
  }
}

void ClipUnit::ClipBlockPair(ClipUnit& left, const double* inL, double* outL, ClipUnit& right, const double* inR,
                             double* outR, int32_t count, PairLevelChains* levelChains) {
  // The path is chosen once per block and handed to the meters and the level chains.
  const VectorPath path = BestVectorPath();
  // Either unit being smart-silent or unmetered, or one unit passed as both sides, sends the block
  // through ClipBlock unit by unit. Any level chains then step once over the whole block on their
  // own.
  if (left.mSmartSilence || !left.mMetered || right.mSmartSilence || !right.mMetered || &left == &right) {
    left.ClipBlock(inL, outL, count);
    right.ClipBlock(inR, outR, count);
    if (levelChains != nullptr) {
      levelChains->Begin(inL, inR, count);
      levelChains->StepAlone();
      levelChains->Finish(path, count);
    }
    return;
  }
  RunValues clipL;
  RunValues amountL;
  RunValues clipR;
  RunValues amountR;
  // Units that saturate alike (as the two of a stereo stage do) run their saturation side by side.
  const bool saturatePair = left.mSaturationOn && right.mSaturationOn && left.mTubeSelected == right.mTubeSelected &&
                            left.mDrive_pct == right.mDrive_pct;
  // On the AVX2 path the level chains step beside the default curves rather than beside the
  // meters: the meters' steps are few where their windows stay under their maxima (whole
  // buckets at high factors), the curves' always many.
  const bool chainsBesideCurves = levelChains != nullptr && path == VectorPath::kAvx2 && !saturatePair &&
                                  left.ShapesSeriesTanhAlone() && right.ShapesSeriesTanhAlone();
  for (int32_t start = 0; start < count; start += kRunLength) {
    const int32_t n = std::min(kRunLength, count - start);
    // The chains take this run's inputs before shaping writes the outputs, which is why in and out
    // must be different arrays.
    if (levelChains != nullptr) levelChains->Begin(inL + start, inR + start, n);
    if (saturatePair) {
      ShapeSaturatedPairRun(left, inL + start, outL + start, clipL, amountL, right, inR + start, outR + start, clipR,
                            amountR, n);
    } else if (chainsBesideCurves) {
      ClipSeriesTanhPairRunAvx2(left.mPositive, inL + start, outL + start, clipL.data(), amountL.data(),
                                right.mPositive, inR + start, outR + start, clipR.data(), amountR.data(), n,
                                *levelChains);
      // The pair kernel writes only the run arrays, so each curve's last-sample fields are set
      // from them here, as ShapeRun's default path does.
      left.KeepLastOfRun(clipL, amountL, n);
      right.KeepLastOfRun(clipR, amountR, n);
    } else {
      left.ShapeRun(inL + start, outL + start, n, clipL, amountL);
      right.ShapeRun(inR + start, outR + start, n, clipR, amountR);
    }
    ScoreMeter::AddSamples(path, {&left.mClipMeter, &left.mAmountMeter, &right.mClipMeter, &right.mAmountMeter},
                           {clipL.data(), amountL.data(), clipR.data(), amountR.data()}, n,
                           chainsBesideCurves ? nullptr : levelChains);
    if (levelChains != nullptr) levelChains->Finish(path, n);
  }
}

} // namespace ferrolith

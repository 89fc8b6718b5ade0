#pragma once
// The clipper of one audio channel: optional tube or tape saturation, then a positive and a
// negative half-wave curve, with a clip score and a saturation score.
//
// Threads: a unit is used by one thread at a time. The audio thread owns the stage, final-clip
// and delta units; the clip-response display works on its own units (see ClipCurveView).

#include <array>
#include <cmath>
#include <cstdint>

#include "ClipCurve.h"
#include "DriftGenerator.h"
#include "SaturationModel.h"
#include "ScoreMeter.h"

namespace ferrolith {

// Every setting of a unit except smart silence; compared whole to skip needless recomputation.
struct ClipUnitSettings {
  int32_t curveType = -1;
  bool positiveOn = true;
  bool negativeOn = true;
  bool singleMode = true;
  double ceilingP_dB = -1.0;
  double ceilingN_dB = -1.0;
  double toneP_pct = -1.0;
  double toneN_pct = -1.0;
  std::array<double, 8> advanced_pct{-1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0}; // PA-PD, NA-ND
  double feedback_pct = -1.0;
  double drive_pct = -1.0;
  bool saturationOn = false;
  int32_t saturationType = -1;

  bool operator==(const ClipUnitSettings&) const = default;

  // A hard clip at the given ceilings, without saturation: the final and delta clips.
  static ClipUnitSettings HardClip(double ceilingP_dB, double ceilingN_dB, bool singleMode);
};

class ClipUnit {
public:
  // Prepares for the rate: meters re-timed and cleared, settings forgotten, saturation reset
  // with fresh drift counters. The first call allocates the meters (main thread, before
  // processing); later calls allocate nothing, so a change of oversampling may run them on the
  // audio thread.
  void Reset(double rate, DriftGenerator& drift);

  // Cheap when nothing changed; returns whether the curves were recomputed.
  bool Setup(const ClipUnitSettings& settings, bool smartSilence);

  // Defined below, inline: it runs for every sample of every unit.
  double ClipSample(double x);
  // ClipSample for each of count samples (in and out may be the same array); the meters take
  // their values in runs.
  void ClipBlock(const double* in, double* out, int32_t count);
  // ClipBlock for the two units of a stereo pair, whose four meters then step side by side; and
  // levelChains (if not null), the level envelopes of the inputs' magnitudes, beside them (they
  // read the inputs after the outputs are written: in and out must not be the same arrays).
  static void ClipBlockPair(ClipUnit& left, const double* inL, double* outL, ClipUnit& right, const double* inR,
                            double* outR, int32_t count, PairLevelChains* levelChains = nullptr);

  // Units whose scores nobody reads (final clip, delta clip, display units) skip the metering,
  // which changes nothing they output. Set before Reset, which then allocates no meter buffers.
  void SetMetered(bool metered) { mMetered = metered; }

  ScoreMeter& ClipMeter() { return mClipMeter; }
  ScoreMeter& AmountMeter() { return mAmountMeter; }
  const ScoreMeter& ClipMeter() const { return mClipMeter; }
  const ScoreMeter& AmountMeter() const { return mAmountMeter; }
  const ClipCurve& PositiveCurve() const { return mPositive; }
  const ClipCurve& NegativeCurve() const { return mNegative; }
  bool IsDual() const { return mDual; }

private:
  static constexpr int32_t kRunLength = 64;
  using RunValues = std::array<double, kRunLength>;
  // Shape for n (at most kRunLength) finite-guarded samples, with the values the two meters
  // take; nothing is metered.
  void ShapeRun(const double* in, double* out, int32_t n, RunValues& clipValues, RunValues& amountValues);
  // Whether ShapeRun takes the default curve alone (ClipSeriesTanhRun).
  bool ShapesSeriesTanhAlone() const;
  // The curve's last-sample fields, as Apply leaves them, after a run of n > 0 samples.
  void KeepLastOfRun(const RunValues& clipValues, const RunValues& amountValues, int32_t n);
  // ShapeRun for the two units of a stereo pair that saturate alike, their saturation side by side.
  static void ShapeSaturatedPairRun(ClipUnit& left, const double* inL, double* outL, RunValues& clipL,
                                    RunValues& amountL, ClipUnit& right, const double* inR, double* outR,
                                    RunValues& clipR, RunValues& amountR, int32_t n);
  // The curves over a run that the saturation took from guarded to saturated.
  void ShapeSaturatedRun(const double* guarded, const double* saturated, double* out, int32_t n, RunValues& clipValues,
                         RunValues& amountValues);
  void ComputeCoefficients();
  // The saturation and the curves of one finite sample, and the values the two meters take.
  double Shape(double x, double& clipValue, double& amountValue);
  // The curves alone, for a sample already saturated by saturationAmount.
  double ShapeCurves(double x, double saturationAmount, double& clipValue, double& amountValue);

  ClipCurve mPositive;
  ClipCurve mNegative;
  bool mDual = false;
  ScoreMeter mClipMeter;
  ScoreMeter mAmountMeter;
  ClipUnitSettings mCache;
  bool mHasSettings = false;
  bool mSmartSilence = false;
  bool mMetered = true;
  static constexpr double kSilenceThreshold = 1e-12;
  bool mSaturationOn = false;
  bool mTubeSelected = true;
  double mDrive_pct = 0.0;
  SaturationModel mTube;
  SaturationModel mTape;
};

inline double ClipUnit::ClipSample(double x) {
  if (!std::isfinite(x)) x = 0.0;
  if (mSmartSilence && std::fabs(x) < kSilenceThreshold) return x;
  double clipValue;
  double amountValue;
  x = Shape(x, clipValue, amountValue);
  if (mMetered) {
    mClipMeter.AddSample(clipValue);
    mAmountMeter.AddSample(amountValue);
  }
  return x;
}

inline double ClipUnit::Shape(double x, double& clipValue, double& amountValue) {
  double saturationAmount = 0.0;
  if (mSaturationOn) {
    const double drive = mDrive_pct / 100.0;
    SaturationModel& model = mTubeSelected ? mTube : mTape;
    x = mTubeSelected ? model.SaturateTube(x, drive) : model.SaturateTape(x, drive);
    saturationAmount = std::fabs(model.Amount());
  }
  return ShapeCurves(x, saturationAmount, clipValue, amountValue);
}

inline double ClipUnit::ShapeCurves(double x, double saturationAmount, double& clipValue, double& amountValue) {
  // Before the first Setup after a reset both halves count as switched on.
  const bool positiveOn = !mHasSettings || mCache.positiveOn;
  const bool negativeOn = !mHasSettings || mCache.negativeOn;

  if (mDual) {
    const bool isPositive = x > 0.0;
    ClipCurve& half = isPositive ? mPositive : mNegative;
    if (isPositive ? positiveOn : negativeOn) x = half.Apply(isPositive ? 0 : 1, x);
    clipValue = half.clipped ? 1.0 : 0.0;
    amountValue = std::fabs(half.amount) + saturationAmount;
  } else {
    if (positiveOn) x = mPositive.Apply(0, x);
    clipValue = mPositive.clipped ? 1.0 : 0.0;
    amountValue = mSaturationOn ? saturationAmount : std::fabs(mPositive.amount);
  }
  return x;
}

} // namespace ferrolith

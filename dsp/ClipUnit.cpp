#include "ClipUnit.h"

#include <algorithm>
#include <cmath>

ClipUnitSettings ClipUnitSettings::HardClip(double ceilingP_dB, double ceilingN_dB,
                                            bool singleMode) {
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
  if (metered_) {
    clipMeter_.Init(rate);
    amountMeter_.Init(rate);
  }
  dual_ = false;
  cache_ = ClipUnitSettings{};
  hasSettings_ = false;
  tube_.Reset(rate, drift.NextCounter());
  tape_.Reset(rate, drift.NextCounter());
  tubeSelected_ = true;
  saturationOn_ = false;
  drive_pct_ = 0.0;
}

bool ClipUnit::Setup(const ClipUnitSettings& settings, bool smartSilence) {
  smartSilence_ = smartSilence;
  if (hasSettings_ && settings == cache_) return false;
  cache_ = settings;
  hasSettings_ = true;
  dual_ = !settings.singleMode;
  saturationOn_ = settings.saturationOn;
  ComputeCoefficients();
  return true;
}

void ClipUnit::ComputeCoefficients() {
  positive_.Configure(cache_.curveType, cache_.ceilingP_dB, cache_.toneP_pct, cache_.advanced_pct);
  negative_.Configure(cache_.curveType, cache_.ceilingN_dB, cache_.toneN_pct, cache_.advanced_pct);
  const int32_t type = cache_.saturationType;
  if (type >= kTubeClean && type <= kTapeDirty) {
    drive_pct_ = cache_.drive_pct;
    tubeSelected_ = type <= kTubeDirty;
    (tubeSelected_ ? tube_ : tape_).Configure(type, cache_.drive_pct / 100.0, cache_.feedback_pct);
  }
}

void ClipUnit::ClipBlock(const double* in, double* out, int32_t count) {
  if (smartSilence_ || !metered_) {
    for (int32_t i = 0; i < count; ++i) out[i] = ClipSample(in[i]);
    return;
  }
  constexpr int32_t kRun = 64;
  std::array<double, kRun> clipValues;
  std::array<double, kRun> amountValues;
  for (int32_t start = 0; start < count; start += kRun) {
    const int32_t n = std::min(kRun, count - start);
    for (int32_t i = 0; i < n; ++i) {
      const double x = in[start + i];
      out[start + i] = Shape(std::isfinite(x) ? x : 0.0, clipValues[static_cast<std::size_t>(i)],
                             amountValues[static_cast<std::size_t>(i)]);
    }
    ScoreMeter::AddSamples(clipMeter_, clipValues.data(), amountMeter_, amountValues.data(), n);
  }
}

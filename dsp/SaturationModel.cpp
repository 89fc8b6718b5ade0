#include "SaturationModel.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kKeepOld = 0.97;
constexpr double kTakeNew = 0.03;
constexpr double kTapeLimit = 0.5;
constexpr double kLn10Over20 = 0.11512925464970228;
} // namespace

void SaturationModel::Reset(double rate, int32_t counterStart) {
  drift_ = 1.0;
  counter_ = static_cast<uint32_t>(counterStart);
  bias_ = Ramp{};
  driftRamp_ = Ramp{};
  level_ = Ramp{};
  ClearRunningState();
  blockLength_ = std::max<int32_t>(1, static_cast<int32_t>(0.01667 * rate));
  countdown_ = 1;
}

void SaturationModel::ClearRunningState() {
  prevLimited_ = 0.0;
  prevAverage1_ = 0.0;
  prevAverage2_ = 0.0;
  slowAverage_ = 0.0;
  accumulator_ = 0.0;
  amount_ = 0.0;
}

void SaturationModel::Configure(int32_t type, double drive, double feedback_pct) {
  if (type < kTubeClean || type > kTapeDirty) return;
  static constexpr double kDriftDepth[3] = {0.0, 0.3, 0.7};
  static constexpr double kLevelDepth[3] = {0.0, 3.0, 7.0};
  const bool isTube = type <= kTubeDirty;
  const int variant = type % 3;
  biasTarget_ = isTube ? 4.0 : 0.0;
  range_ = 9.0;
  driftDepth_ = kDriftDepth[variant];
  levelDepth_ = kLevelDepth[variant];
  inputWeight_ = 1.0;
  tapeScale_ = 1.0;
  outputGain_ = isTube ? 1.0 : std::pow(2.0, -10.42 * drive / 6.0);
  feedbackCoefficient_ = isTube ? feedback_pct / 100.0 : feedback_pct / 200.0;
}

// Block update when due, then one interpolation step and the feedback accumulator.
void SaturationModel::StepControls(double x) {
  const int32_t c = countdown_;
  countdown_ = c >= 2 ? c - 1 : 0;
  if (c < 2) {
    const int32_t n = blockLength_;
    bias_.Start(biasTarget_, n);
    ++counter_;
    drift_ = std::sin(static_cast<double>(static_cast<int32_t>(counter_)) * drift_);
    driftRamp_.Start(drift_ * driftDepth_, n);
    level_.Start(std::fabs(x) * levelDepth_, n);
    countdown_ = n;
  }
  bias_.current += bias_.step;
  driftRamp_.current += driftRamp_.step;
  level_.current += level_.step;
  accumulator_ = feedbackCoefficient_ * accumulator_ + inputWeight_ * x;
}

// The ratio stays within kTubeRatioLimit as long as the level term is at most 4.8 above the
// bias (a >= -1.2): there the exp(-1.2 v) branch of the numerator leads, and the ratio is
// largest (0.65418387) at the most negative v the tanh allows, with no level and the largest
// drift. Past that point, which hot input into the warm and dirty variants reaches (a unit
// input above about 2.9 or 1.26), exp(a v) takes over and on negative accumulators the ratio
// grows as about exp(0.51 x level), without bound; SaturateTube limits it to the magnitude it
// has while bounded, which leaves the bounded region as it was.
double SaturationModel::TubeRatio(double a, double b, double v) {
  double r = (std::exp(a * v) - std::exp(-1.2 * v)) / (std::exp(-v) + std::exp(b * v)) / 3.705064;
  if (std::isnan(r)) r = 0.0;
  return r * 2.371373705661655 * 0.48752849010338634;
}

double SaturationModel::SaturateTube(double x, double drive) {
  StepControls(x);
  const double a = (bias_.current - level_.current) * 0.25;
  const double b = (range_ - level_.current - driftRamp_.current) / 9.0;
  const double v = 3.705064 * std::tanh(1.6788040181225603 * accumulator_);
  const double r = std::clamp(TubeRatio(a, b, v), -kTubeRatioLimit, kTubeRatioLimit);
  slowAverage_ = kKeepOld * slowAverage_ + kTakeNew * r;
  double y = (drive * drive * (r - slowAverage_ - x) + x) * outputGain_;
  y *= std::exp(drive * 6.5 * kLn10Over20);
  if (!std::isfinite(y) || !std::isfinite(accumulator_)) {
    // A runaway state would otherwise stay until the next reset.
    ClearRunningState();
    y = x;
  }
  amount_ = y - x;
  return y;
}

double SaturationModel::SaturateTape(double x, double drive) {
  StepControls(x);
  const double a = bias_.current - level_.current;
  const double b = range_ - level_.current - driftRamp_.current;
  const double acc = accumulator_;
  const double m = acc != 0.0 ? std::sin(acc) / std::sin(2.0 * acc) * a : 0.5 * a;
  const double q = drive * drive * drive * (b * (acc - std::tan(acc)) + m);
  slowAverage_ = kKeepOld * slowAverage_ + kTakeNew * q;
  double z = std::clamp((q - slowAverage_) * tapeScale_, -kTapeLimit, kTapeLimit);
  if (std::isnan(z)) z = 0.0;
  const double s1 = 0.5 * (prevLimited_ + z);
  const double s2 = 0.5 * (s1 + prevAverage1_);
  const double s3 = 0.5 * (s2 + prevAverage2_);
  prevLimited_ = z;
  prevAverage1_ = s1;
  prevAverage2_ = s2;
  double y = (s3 + x) * outputGain_;
  y *= std::exp(drive * 7.6 * kLn10Over20);
  if (!std::isfinite(y) || !std::isfinite(slowAverage_) || !std::isfinite(accumulator_)) {
    ClearRunningState();
    y = x;
  }
  amount_ = y - x;
  return y;
}

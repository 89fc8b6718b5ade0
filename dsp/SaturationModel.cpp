#include "SaturationModel.h"

#include <algorithm>
#include <cmath>

namespace ferrolith {

namespace {
constexpr double kKeepOld = 0.97;
constexpr double kTakeNew = 0.03;
constexpr double kTapeLimit = 0.5;
constexpr double kLn10Over20 = 0.11512925464970228;
constexpr double kTubeDbPerUnit = 6.5;
constexpr double kTapeDbPerUnit = 7.6;
} // namespace

void SaturationModel::Reset(double rate, int32_t counterStart) {
  mDrift = 1.0;
  mCounter = static_cast<uint32_t>(counterStart);
  mBias = Ramp{};
  mDriftRamp = Ramp{};
  mLevel = Ramp{};
  ClearRunningState();
  mBlockLength = std::max<int32_t>(1, static_cast<int32_t>(0.01667 * rate));
  mCountdown = 1;
}

void SaturationModel::ClearRunningState() {
  mPrevLimited = 0.0;
  mPrevAverage1 = 0.0;
  mPrevAverage2 = 0.0;
  mSlowAverage = 0.0;
  mAccumulator = 0.0;
  mAmount = 0.0;
}

void SaturationModel::Configure(int32_t type, double drive, double feedback_pct) {
  if (type < kTubeClean || type > kTapeDirty) return;
  static constexpr double kDriftDepth[3] = {0.0, 0.3, 0.7};
  static constexpr double kLevelDepth[3] = {0.0, 3.0, 7.0};
  const bool isTube = type <= kTubeDirty;
  const int variant = type % 3;
  mBiasTarget = isTube ? 4.0 : 0.0;
  mRange = 9.0;
  mDriftDepth = kDriftDepth[variant];
  mLevelDepth = kLevelDepth[variant];
  mInputWeight = 1.0;
  mTapeScale = 1.0;
  mOutputGain = isTube ? 1.0 : std::pow(2.0, -10.42 * drive / 6.0);
  mFeedbackCoefficient = isTube ? feedback_pct / 100.0 : feedback_pct / 200.0;
}

// Block update when due, then one interpolation step and the feedback accumulator.
void SaturationModel::StepControls(double x) {
  const int32_t c = mCountdown;
  mCountdown = c >= 2 ? c - 1 : 0;
  if (c < 2) {
    const int32_t n = mBlockLength;
    mBias.Start(mBiasTarget, n);
    ++mCounter;
    mDrift = std::sin(static_cast<double>(static_cast<int32_t>(mCounter)) * mDrift);
    mDriftRamp.Start(mDrift * mDriftDepth, n);
    mLevel.Start(std::fabs(x) * mLevelDepth, n);
    mCountdown = n;
  }
  mBias.current += mBias.step;
  mDriftRamp.current += mDriftRamp.step;
  mLevel.current += mLevel.step;
  mAccumulator = mFeedbackCoefficient * mAccumulator + mInputWeight * x;
}

double SaturationModel::DriveGain(double drive, double dbPerUnit) {
  if (drive != mGainDrive || dbPerUnit != mGainDbPerUnit) {
    mGainDrive = drive;
    mGainDbPerUnit = dbPerUnit;
    mGain = std::exp(drive * dbPerUnit * kLn10Over20);
  }
  return mGain;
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
  const double a = (mBias.current - mLevel.current) * 0.25;
  const double b = (mRange - mLevel.current - mDriftRamp.current) / 9.0;
  const double v = 3.705064 * std::tanh(1.6788040181225603 * mAccumulator);
  const double r = std::clamp(TubeRatio(a, b, v), -kTubeRatioLimit, kTubeRatioLimit);
  mSlowAverage = kKeepOld * mSlowAverage + kTakeNew * r;
  double y = (drive * drive * (r - mSlowAverage - x) + x) * mOutputGain;
  y *= DriveGain(drive, kTubeDbPerUnit);
  if (!std::isfinite(y) || !std::isfinite(mAccumulator)) {
    // A runaway state would otherwise stay until the next reset.
    ClearRunningState();
    y = x;
  }
  mAmount = y - x;
  return y;
}

double SaturationModel::SaturateTape(double x, double drive) {
  StepControls(x);
  const double a = mBias.current - mLevel.current;
  const double b = mRange - mLevel.current - mDriftRamp.current;
  const double acc = mAccumulator;
  const double m = acc != 0.0 ? std::sin(acc) / std::sin(2.0 * acc) * a : 0.5 * a;
  const double q = drive * drive * drive * (b * (acc - std::tan(acc)) + m);
  mSlowAverage = kKeepOld * mSlowAverage + kTakeNew * q;
  double z = std::clamp((q - mSlowAverage) * mTapeScale, -kTapeLimit, kTapeLimit);
  if (std::isnan(z)) z = 0.0;
  const double s1 = 0.5 * (mPrevLimited + z);
  const double s2 = 0.5 * (s1 + mPrevAverage1);
  const double s3 = 0.5 * (s2 + mPrevAverage2);
  mPrevLimited = z;
  mPrevAverage1 = s1;
  mPrevAverage2 = s2;
  double y = (s3 + x) * mOutputGain;
  y *= DriveGain(drive, kTapeDbPerUnit);
  if (!std::isfinite(y) || !std::isfinite(mSlowAverage) || !std::isfinite(mAccumulator)) {
    ClearRunningState();
    y = x;
  }
  mAmount = y - x;
  return y;
}

void SaturationModel::SetKernelPath(SaturationKernelPath path) {
  if (SaturationKernelPathAvailable(path)) mKernelPath = path;
}

void SaturationModel::StepControlsRun(const double* in, int32_t n, RunArray& acc, RunArray& a, RunArray& b) {
  for (int32_t i = 0; i < n; ++i) {
    StepControls(in[i]);
    a[i] = mBias.current - mLevel.current;
    b[i] = mRange - mLevel.current - mDriftRamp.current;
    acc[i] = mAccumulator;
  }
}

void SaturationModel::RecoverFromRunaway(const double* in, int32_t i, int32_t n, RunArray& acc) {
  ClearRunningState();
  double accumulator = 0.0;
  for (int32_t k = i + 1; k < n; ++k) {
    accumulator = mFeedbackCoefficient * accumulator + mInputWeight * in[k];
    acc[k] = accumulator;
  }
  mAccumulator = i + 1 < n ? acc[n - 1] : 0.0;
}

// The controls and accumulators first, then the nonlinearity over the whole run, then the
// recursive average and the output; a runaway state found on the way is cleared as in the
// per-sample form and the rest of the run redone from there.
void SaturationModel::SaturateTubeRun(const double* in, double* out, int32_t n, double drive) {
  RunArray acc, a, b, r;
  n = std::clamp<int32_t>(n, 0, kMaxRun);
  if (n == 0) return;
  StepControlsRun(in, n, acc, a, b);
  for (int32_t i = 0; i < n; ++i) {
    a[i] *= 0.25;
    b[i] /= 9.0;
  }
  const double gain = DriveGain(drive, kTubeDbPerUnit);
  for (int32_t start = 0; start < n;) {
    TubeRatioRun(mKernelPath, acc + start, a + start, b + start, kTubeRatioLimit, r + start, n - start);
    int32_t i = start;
    for (; i < n; ++i) {
      const double x = in[i];
      mSlowAverage = kKeepOld * mSlowAverage + kTakeNew * r[i];
      double y = (drive * drive * (r[i] - mSlowAverage - x) + x) * mOutputGain;
      y *= gain;
      if (!std::isfinite(y) || !std::isfinite(acc[i])) {
        RecoverFromRunaway(in, i, n, acc);
        out[i] = x;
        break;
      }
      out[i] = y;
    }
    start = i + 1;
  }
  mAmount = out[n - 1] - in[n - 1];
}

void SaturationModel::SaturateTapeRun(const double* in, double* out, int32_t n, double drive) {
  RunArray acc, a, b, q;
  n = std::clamp<int32_t>(n, 0, kMaxRun);
  if (n == 0) return;
  StepControlsRun(in, n, acc, a, b);
  const double gain = DriveGain(drive, kTapeDbPerUnit);
  const double cubedDrive = drive * drive * drive;
  for (int32_t start = 0; start < n;) {
    TapeTermRun(mKernelPath, acc + start, a + start, b + start, cubedDrive, q + start, n - start);
    int32_t i = start;
    for (; i < n; ++i) {
      const double x = in[i];
      mSlowAverage = kKeepOld * mSlowAverage + kTakeNew * q[i];
      double z = std::clamp((q[i] - mSlowAverage) * mTapeScale, -kTapeLimit, kTapeLimit);
      if (std::isnan(z)) z = 0.0;
      const double s1 = 0.5 * (mPrevLimited + z);
      const double s2 = 0.5 * (s1 + mPrevAverage1);
      const double s3 = 0.5 * (s2 + mPrevAverage2);
      mPrevLimited = z;
      mPrevAverage1 = s1;
      mPrevAverage2 = s2;
      double y = (s3 + x) * mOutputGain;
      y *= gain;
      if (!std::isfinite(y) || !std::isfinite(mSlowAverage) || !std::isfinite(acc[i])) {
        RecoverFromRunaway(in, i, n, acc);
        out[i] = x;
        break;
      }
      out[i] = y;
    }
    start = i + 1;
  }
  mAmount = out[n - 1] - in[n - 1];
}

} // namespace ferrolith

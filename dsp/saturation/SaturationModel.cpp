#include "SaturationModel.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "VectorPathWork.h"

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

void SaturationModel::StartBlock(double x) {
  const int32_t n = mBlockLength;
  mBias.Start(mBiasTarget, n);
  ++mCounter;
  mDrift = std::sin(static_cast<double>(static_cast<int32_t>(mCounter)) * mDrift);
  mDriftRamp.Start(mDrift * mDriftDepth, n);
  mLevel.Start(std::fabs(x) * mLevelDepth, n);
  mCountdown = n;
}

// Block update when due, then one interpolation step and the feedback accumulator.
void SaturationModel::StepControls(double x) {
  const int32_t c = mCountdown;
  mCountdown = c >= 2 ? c - 1 : 0;
  if (c < 2) StartBlock(x);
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

namespace {

// One channel's controls between two block updates, in registers.
struct ControlState {
  double bias, biasStep, drift, driftStep, level, levelStep, range, feedback, weight, accumulator;
};

// The control steps of StepControls for samples begin..end of each lane, none a block update.
// The channels' recurrences are independent, so those of a pair advance side by side. Without
// feedback the accumulator is the weighted input (0 x acc + w x differs from w x only in the
// sign of a zero, which no output depends on), so the run waits on no product.
//
// A pair's two channels step in the two lanes of one vector (each lane the same operations as
// its channel alone).
template <bool kFeedback, typename Lane>
[[gnu::always_inline]] inline void StepControlPairSpan(ControlState (&s)[2], Lane (&lanes)[2], int32_t begin,
                                                       int32_t end) {
  using Pair = double __attribute__((vector_size(16)));
  Pair bias = {s[0].bias, s[1].bias};
  Pair drift = {s[0].drift, s[1].drift};
  Pair level = {s[0].level, s[1].level};
  Pair accumulator = {s[0].accumulator, s[1].accumulator};
  const Pair biasStep = {s[0].biasStep, s[1].biasStep};
  const Pair driftStep = {s[0].driftStep, s[1].driftStep};
  const Pair levelStep = {s[0].levelStep, s[1].levelStep};
  const Pair range = {s[0].range, s[1].range};
  const Pair feedback = {s[0].feedback, s[1].feedback};
  const Pair weight = {s[0].weight, s[1].weight};
  for (int32_t i = begin; i < end; ++i) {
    bias += biasStep;
    drift += driftStep;
    level += levelStep;
    const Pair x = {lanes[0].in[i], lanes[1].in[i]};
    accumulator = kFeedback ? feedback * accumulator + weight * x : weight * x;
    const Pair a = bias - level;
    const Pair b = range - level - drift;
    for (int32_t c = 0; c < 2; ++c) {
      lanes[c].acc[i] = accumulator[c];
      lanes[c].a[i] = a[c];
      lanes[c].b[i] = b[c];
    }
  }
  for (int32_t c = 0; c < 2; ++c) {
    s[c].bias = bias[c];
    s[c].drift = drift[c];
    s[c].level = level[c];
    s[c].accumulator = accumulator[c];
  }
}

template <int32_t kChannels, bool kFeedback, typename Lane>
[[gnu::always_inline]] inline void StepControlSpan(ControlState (&s)[kChannels], Lane (&lanes)[kChannels],
                                                   int32_t begin, int32_t end) {
  if constexpr (kChannels == 2) {
    StepControlPairSpan<kFeedback>(s, lanes, begin, end);
  } else {
    for (int32_t i = begin; i < end; ++i) {
      for (int32_t c = 0; c < kChannels; ++c) {
        ControlState& k = s[c];
        k.bias += k.biasStep;
        k.drift += k.driftStep;
        k.level += k.levelStep;
        const double x = lanes[c].in[i];
        k.accumulator = kFeedback ? k.feedback * k.accumulator + k.weight * x : k.weight * x;
        lanes[c].acc[i] = k.accumulator;
        lanes[c].a[i] = k.bias - k.level;
        lanes[c].b[i] = k.range - k.level - k.drift;
      }
    }
  }
}

} // namespace

// Runs the control steps in spans between the lanes' block updates: the first sample of a block
// updates its ramps before its step, as in StepControls, and each countdown ends as n calls of
// StepControls leave it.
template <int32_t kChannels>
[[gnu::always_inline]] inline void SaturationModel::StepControlsLanes(RunLane (&lanes)[kChannels], int32_t n) {
  int32_t due[kChannels]; // the next sample that starts a block
  bool feedback = false;
  for (int32_t c = 0; c < kChannels; ++c) {
    const SaturationModel& m = *lanes[c].model;
    due[c] = m.mCountdown < 2 ? 0 : m.mCountdown - 1;
    feedback = feedback || m.mFeedbackCoefficient != 0.0;
  }
  ControlState s[kChannels];
  for (int32_t begin = 0; begin < n;) {
    int32_t end = n;
    for (int32_t c = 0; c < kChannels; ++c) {
      SaturationModel& m = *lanes[c].model;
      if (due[c] == begin) {
        m.StartBlock(lanes[c].in[begin]);
        due[c] = begin + m.mBlockLength;
      }
      end = std::min(end, due[c]);
      s[c] = {m.mBias.current, m.mBias.step, m.mDriftRamp.current,   m.mDriftRamp.step, m.mLevel.current,
              m.mLevel.step,   m.mRange,     m.mFeedbackCoefficient, m.mInputWeight,    m.mAccumulator};
    }
    if (feedback) StepControlSpan<kChannels, true>(s, lanes, begin, end);
    else StepControlSpan<kChannels, false>(s, lanes, begin, end);
    for (int32_t c = 0; c < kChannels; ++c) {
      SaturationModel& m = *lanes[c].model;
      m.mBias.current = s[c].bias;
      m.mDriftRamp.current = s[c].drift;
      m.mLevel.current = s[c].level;
      m.mAccumulator = s[c].accumulator;
    }
    begin = end;
  }
  for (int32_t c = 0; c < kChannels; ++c) lanes[c].model->mCountdown = due[c] - n + 1;
}

template <int32_t kChannels>
[[gnu::always_inline]] inline void SaturationModel::SlowAverageLanes(RunLane (&lanes)[kChannels], int32_t n) {
  double average[kChannels];
  for (int32_t c = 0; c < kChannels; ++c) {
    lanes[c].averageBefore = lanes[c].model->mSlowAverage;
    average[c] = lanes[c].averageBefore;
  }
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t c = 0; c < kChannels; ++c) {
      average[c] = kKeepOld * average[c] + kTakeNew * lanes[c].nonlinear[i];
      lanes[c].average[i] = average[c];
    }
  }
  for (int32_t c = 0; c < kChannels; ++c) lanes[c].model->mSlowAverage = average[c];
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

namespace {
// The exponent field of x plus one in its lowest place: the top bit is set exactly where x is
// not finite (the field all ones). Integer steps only, so that loops gathering it run as vectors.
// Bits: x's bits, as one 64-bit integer or a vector of them.
template <typename Bits>
inline Bits NonFiniteBits(Bits bits) {
  constexpr uint64_t kExponent = 0x7ff0000000000000u;
  constexpr uint64_t kExponentOne = 0x0010000000000000u;
  return (bits & kExponent) + kExponentOne;
}
inline uint64_t NonFiniteBit(double x) { return NonFiniteBits(std::bit_cast<uint64_t>(x)); }
inline bool AllFinite(uint64_t gathered) { return (gathered >> 63u) == 0u; }
} // namespace

[[gnu::always_inline]] inline bool SaturationModel::FinishTubeRun(RunLane& lane, int32_t n, double drive) {
  const double gain = DriveGain(drive, kTubeDbPerUnit);
  const double squaredDrive = drive * drive;
  const double outputGain = mOutputGain;
  // Distinct arrays, so that the loop runs as vectors.
  const double* __restrict in = lane.in;
  const double* __restrict ratio = lane.nonlinear;
  const double* __restrict average = lane.average;
  const double* __restrict acc = lane.acc;
  double* __restrict out = lane.out;
  uint64_t gathered = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double x = in[i];
    double y = (squaredDrive * (ratio[i] - average[i] - x) + x) * outputGain;
    y *= gain;
    out[i] = y;
    gathered |= NonFiniteBit(y) | NonFiniteBit(acc[i]);
  }
  if (!AllFinite(gathered)) mSlowAverage = lane.averageBefore;
  return AllFinite(gathered);
}

// FinishTubeRun for a pair with the slow averages taken in the same loop, the two channels in
// the lanes of one vector: the averages' chain waits on each step, and the outputs fill the wait.
// Each lane's operations are those of SlowAverageLanes and FinishTubeRun for its channel; a lane
// whose run ran away is left with its state before the averages, as there.
[[gnu::always_inline]] inline void SaturationModel::FinishTubePair(RunLane (&lanes)[2], int32_t n, double drive,
                                                                   bool (&finished)[2]) {
  using Pair = double __attribute__((vector_size(16)));
  using PairBits = uint64_t __attribute__((vector_size(16)));
  SaturationModel& left = *lanes[0].model;
  SaturationModel& right = *lanes[1].model;
  const Pair gain = {left.DriveGain(drive, kTubeDbPerUnit), right.DriveGain(drive, kTubeDbPerUnit)};
  const Pair outputGain = {left.mOutputGain, right.mOutputGain};
  const double squaredDrive = drive * drive;
  Pair average = {left.mSlowAverage, right.mSlowAverage};
  PairBits gathered = {0, 0};
  for (int32_t i = 0; i < n; ++i) {
    const Pair ratio = {lanes[0].nonlinear[i], lanes[1].nonlinear[i]};
    average = kKeepOld * average + kTakeNew * ratio;
    const Pair x = {lanes[0].in[i], lanes[1].in[i]};
    Pair y = (squaredDrive * (ratio - average - x) + x) * outputGain;
    y *= gain;
    lanes[0].out[i] = y[0];
    lanes[1].out[i] = y[1];
    const Pair acc = {lanes[0].acc[i], lanes[1].acc[i]};
    gathered |= NonFiniteBits(reinterpret_cast<PairBits>(y)) | NonFiniteBits(reinterpret_cast<PairBits>(acc));
  }
  for (int32_t c = 0; c < 2; ++c) {
    finished[c] = AllFinite(gathered[c]);
    if (finished[c]) lanes[c].model->mSlowAverage = average[c];
  }
}

// The outputs and the ratios again after each runaway state.
void SaturationModel::FinishTubeRunCarefully(RunLane& lane, int32_t n, double drive) {
  const double gain = DriveGain(drive, kTubeDbPerUnit);
  const double* in = lane.in;
  double* out = lane.out;
  for (int32_t start = 0; start < n;) {
    int32_t i = start;
    for (; i < n; ++i) {
      const double x = in[i];
      mSlowAverage = kKeepOld * mSlowAverage + kTakeNew * lane.nonlinear[i];
      double y = (drive * drive * (lane.nonlinear[i] - mSlowAverage - x) + x) * mOutputGain;
      y *= gain;
      if (!std::isfinite(y) || !std::isfinite(lane.acc[i])) {
        RecoverFromRunaway(in, i, n, lane.acc);
        out[i] = x;
        break;
      }
      out[i] = y;
    }
    start = i + 1;
    if (start < n)
      TubeRatioRun(mKernelPath, lane.acc + start, lane.a + start, lane.b + start, kTubeRatioLimit,
                   lane.nonlinear + start, n - start);
  }
}

[[gnu::always_inline]] inline bool SaturationModel::FinishTapeRun(RunLane& lane, int32_t n, double drive) {
  const double gain = DriveGain(drive, kTapeDbPerUnit);
  const double outputGain = mOutputGain;
  const double scale = mTapeScale;
  // Each of the three averages of neighbouring samples, sample i + 1 holding sample i's value
  // and the first the state's.
  double limited[kMaxRun + 1];
  double s1[kMaxRun + 1];
  double s2[kMaxRun + 1];
  limited[0] = mPrevLimited;
  s1[0] = mPrevAverage1;
  s2[0] = mPrevAverage2;
  uint64_t gathered = 0;
  for (int32_t i = 0; i < n; ++i) {
    // std::clamp's steps, each a single maximum or minimum instruction (a NaN passes both).
    const double v = (lane.nonlinear[i] - lane.average[i]) * scale;
    const double low = v < -kTapeLimit ? -kTapeLimit : v;
    const double z = kTapeLimit < low ? kTapeLimit : low;
    limited[i + 1] = z == z ? z : 0.0;
    gathered |= NonFiniteBit(lane.average[i]) | NonFiniteBit(lane.acc[i]);
  }
  for (int32_t i = 0; i < n; ++i) s1[i + 1] = 0.5 * (limited[i] + limited[i + 1]);
  for (int32_t i = 0; i < n; ++i) s2[i + 1] = 0.5 * (s1[i + 1] + s1[i]);
  const double* __restrict in = lane.in;
  double* __restrict out = lane.out;
  for (int32_t i = 0; i < n; ++i) {
    const double s3 = 0.5 * (s2[i + 1] + s2[i]);
    double y = (s3 + in[i]) * outputGain;
    y *= gain;
    out[i] = y;
    gathered |= NonFiniteBit(y);
  }
  if (!AllFinite(gathered)) {
    mSlowAverage = lane.averageBefore;
    return false;
  }
  mPrevLimited = limited[n];
  mPrevAverage1 = s1[n];
  mPrevAverage2 = s2[n];
  return true;
}

void SaturationModel::FinishTapeRunCarefully(RunLane& lane, int32_t n, double drive) {
  const double gain = DriveGain(drive, kTapeDbPerUnit);
  const double* in = lane.in;
  double* out = lane.out;
  for (int32_t start = 0; start < n;) {
    int32_t i = start;
    for (; i < n; ++i) {
      const double x = in[i];
      const double q = lane.nonlinear[i];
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
      y *= gain;
      if (!std::isfinite(y) || !std::isfinite(mSlowAverage) || !std::isfinite(lane.acc[i])) {
        RecoverFromRunaway(in, i, n, lane.acc);
        out[i] = x;
        break;
      }
      out[i] = y;
    }
    start = i + 1;
    if (start < n)
      TapeTermRun(mKernelPath, lane.acc + start, lane.a + start, lane.b + start, drive * drive * drive,
                  lane.nonlinear + start, n - start);
  }
}

// The controls and accumulators first, then the nonlinearity over the whole run, then the slow
// average, the one recurrence left, and the outputs as vectors. A runaway state found on the
// way is cleared as in the per-sample form and the rest of the run redone from there.
template <int32_t kChannels>
[[gnu::always_inline]] inline void SaturationModel::TubeLaneSteps(RunLane (&lanes)[kChannels], int32_t n,
                                                                  double drive) {
  StepControlsLanes(lanes, n);
  for (RunLane& lane : lanes)
    TubeRatioRun(lane.model->mKernelPath, lane.acc, lane.a, lane.b, kTubeRatioLimit, lane.nonlinear, n);
  bool finished[kChannels];
  if constexpr (kChannels == 2) {
    FinishTubePair(lanes, n, drive, finished);
  } else {
    SlowAverageLanes(lanes, n);
    for (int32_t c = 0; c < kChannels; ++c) finished[c] = lanes[c].model->FinishTubeRun(lanes[c], n, drive);
  }
  for (int32_t c = 0; c < kChannels; ++c) {
    RunLane& lane = lanes[c];
    SaturationModel& m = *lane.model;
    if (!finished[c]) m.FinishTubeRunCarefully(lane, n, drive);
    m.mAmount = lane.out[n - 1] - lane.in[n - 1];
  }
}

template <int32_t kChannels>
[[gnu::always_inline]] inline void SaturationModel::TapeLaneSteps(RunLane (&lanes)[kChannels], int32_t n,
                                                                  double drive) {
  StepControlsLanes(lanes, n);
  const double cubedDrive = drive * drive * drive;
  for (RunLane& lane : lanes)
    TapeTermRun(lane.model->mKernelPath, lane.acc, lane.a, lane.b, cubedDrive, lane.nonlinear, n);
  SlowAverageLanes(lanes, n);
  for (RunLane& lane : lanes) {
    SaturationModel& m = *lane.model;
    if (!m.FinishTapeRun(lane, n, drive)) m.FinishTapeRunCarefully(lane, n, drive);
    m.mAmount = lane.out[n - 1] - lane.in[n - 1];
  }
}

// The kernel paths are numbered as the vector paths.
template <int32_t kChannels>
void SaturationModel::SaturateTubeLanes(RunLane (&lanes)[kChannels], int32_t n, double drive) {
  OnPath(
      static_cast<VectorPath>(lanes[0].model->mKernelPath), [&]() __attribute__((always_inline)) {
        TubeLaneSteps(lanes, n, drive);
      });
}

template <int32_t kChannels>
void SaturationModel::SaturateTapeLanes(RunLane (&lanes)[kChannels], int32_t n, double drive) {
  OnPath(
      static_cast<VectorPath>(lanes[0].model->mKernelPath), [&]() __attribute__((always_inline)) {
        TapeLaneSteps(lanes, n, drive);
      });
}

void SaturationModel::SaturateTubeRun(const double* in, double* out, int32_t n, double drive) {
  n = std::clamp<int32_t>(n, 0, kMaxRun);
  if (n == 0) return;
  RunLane lanes[1];
  lanes[0].model = this;
  lanes[0].in = in;
  lanes[0].out = out;
  SaturateTubeLanes(lanes, n, drive);
}

void SaturationModel::SaturateTapeRun(const double* in, double* out, int32_t n, double drive) {
  n = std::clamp<int32_t>(n, 0, kMaxRun);
  if (n == 0) return;
  RunLane lanes[1];
  lanes[0].model = this;
  lanes[0].in = in;
  lanes[0].out = out;
  SaturateTapeLanes(lanes, n, drive);
}

void SaturationModel::SaturateTubeRunPair(SaturationModel& left, const double* inL, double* outL,
                                          SaturationModel& right, const double* inR, double* outR, int32_t n,
                                          double drive) {
  n = std::clamp<int32_t>(n, 0, kMaxRun);
  if (n == 0) return;
  RunLane lanes[2];
  lanes[0].model = &left;
  lanes[0].in = inL;
  lanes[0].out = outL;
  lanes[1].model = &right;
  lanes[1].in = inR;
  lanes[1].out = outR;
  SaturateTubeLanes(lanes, n, drive);
}

void SaturationModel::SaturateTapeRunPair(SaturationModel& left, const double* inL, double* outL,
                                          SaturationModel& right, const double* inR, double* outR, int32_t n,
                                          double drive) {
  n = std::clamp<int32_t>(n, 0, kMaxRun);
  if (n == 0) return;
  RunLane lanes[2];
  lanes[0].model = &left;
  lanes[0].in = inL;
  lanes[0].out = outL;
  lanes[1].model = &right;
  lanes[1].in = inR;
  lanes[1].out = outR;
  SaturateTapeLanes(lanes, n, drive);
}

} // namespace ferrolith

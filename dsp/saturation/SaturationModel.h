#pragma once
// Tube and tape colouring placed before a clip curve. Three slow control values (bias, drift,
// input level) are recomputed once per ~16.7 ms block and interpolated linearly in between; a
// feedback accumulator drives a static nonlinearity whose slow average is removed.

#include <cstdint>

#include "SaturationModelKernels.h"

namespace ferrolith {

enum SaturationType : int32_t {
  kTubeClean = 0,
  kTubeWarm = 1,
  kTubeDirty = 2,
  kTapeClean = 3,
  kTapeWarm = 4,
  kTapeDirty = 5,
};

class SaturationModel {
public:
  // The largest magnitude of the tube's nonlinear ratio. With it, whatever the state, a tube
  // sample never exceeds 10^(6.5 d / 20) x ((1 - d^2) |x| + 2 d^2 kTubeRatioLimit) and a tape
  // sample 2^(-10.42 d / 6) x 10^(7.6 d / 20) x (|x| + 0.5), d being the drive.
  static constexpr double kTubeRatioLimit = 0.6542;

  // Prepares the running state for the rate; counterStart seeds the drift sequence.
  void Reset(double rate, int32_t counterStart);

  // Writes the constants of one saturation type (0-2 tube, 3-5 tape); drive 0..1, feedback in
  // percent. Running state is kept.
  void Configure(int32_t type, double drive, double feedback_pct);

  double SaturateTube(double x, double drive);
  // The tube's nonlinear ratio for the control values a and b at the tanh-limited drive v
  // (|v| <= 3.705064), before SaturateTube limits it to kTubeRatioLimit.
  static double TubeRatio(double a, double b, double v);
  double SaturateTape(double x, double drive);

  // The run forms: n (at most kMaxRun) samples of in saturated into out, the state advanced as
  // n calls of SaturateTube or SaturateTape would. Their exp, tanh, sin and tan run as vectors
  // over the run, so the outputs may differ from the per-sample forms' in the last bits (a few
  // units in the last place of each function); on the portable kernel path they are equal.
  static constexpr int32_t kMaxRun = 64;
  void SaturateTubeRun(const double* in, double* out, int32_t n, double drive);
  void SaturateTapeRun(const double* in, double* out, int32_t n, double drive);
  // The run forms for the two channels of a stereo pair: their feedback recurrences step side by
  // side, each channel's outputs and state exactly those of its own run form.
  static void SaturateTubeRunPair(SaturationModel& left, const double* inL, double* outL, SaturationModel& right,
                                  const double* inR, double* outR, int32_t n, double drive);
  static void SaturateTapeRunPair(SaturationModel& left, const double* inL, double* outL, SaturationModel& right,
                                  const double* inR, double* outR, int32_t n, double drive);
  // The kernel path of the run forms, the widest the processor runs unless set; setting one the
  // processor lacks is ignored.
  void SetKernelPath(SaturationKernelPath path);

  // Output minus input of the last sample.
  double Amount() const { return mAmount; }
  double FeedbackCoefficient() const { return mFeedbackCoefficient; }
  int32_t BlockLength() const { return mBlockLength; }

private:
  struct Ramp {
    double step = 0.0;
    double lastTarget = 0.0;
    double current = 0.0;
    void Start(double target, int32_t n) {
      step = (target - lastTarget) / n;
      current = lastTarget;
      lastTarget = target;
    }
  };

  using RunArray = double[kMaxRun];
  // One channel's run: its samples and the values each step leaves for the next.
  struct RunLane {
    SaturationModel* model;
    const double* in;
    double* out;
    RunArray acc; // the feedback accumulator
    RunArray a;   // bias less level
    RunArray b;   // range less level and drift
    RunArray nonlinear;
    RunArray average;
    double averageBefore; // the slow average before the run
  };

  void StepControls(double x);
  // The block update: new ramp targets for the next mBlockLength samples, x being the first.
  void StartBlock(double x);
  void ClearRunningState();
  // The output gain of the drive, 10^(drive x dbPerUnit / 20), recomputed only when the drive moves.
  double DriveGain(double drive, double dbPerUnit);
  // The steps shared by the run forms, on one channel or the two of a pair side by side, built
  // for the kernel path's instruction set (the same operations, so the same results).
  template <int32_t kChannels>
  static void SaturateTubeLanes(RunLane (&lanes)[kChannels], int32_t n, double drive);
  template <int32_t kChannels>
  static void SaturateTapeLanes(RunLane (&lanes)[kChannels], int32_t n, double drive);
  template <int32_t kChannels>
  static void TubeLaneSteps(RunLane (&lanes)[kChannels], int32_t n, double drive);
  template <int32_t kChannels>
  static void TapeLaneSteps(RunLane (&lanes)[kChannels], int32_t n, double drive);
  // Steps the controls for n samples, keeping each sample's accumulator and control values.
  template <int32_t kChannels>
  static void StepControlsLanes(RunLane (&lanes)[kChannels], int32_t n);
  // The slow averages of the nonlinear values, for lanes[c].average.
  template <int32_t kChannels>
  static void SlowAverageLanes(RunLane (&lanes)[kChannels], int32_t n);
  // The outputs from the averaged nonlinear values; false, with the state as it was before the
  // averages, where a sample runs away, which the careful forms below then handle.
  bool FinishTubeRun(RunLane& lane, int32_t n, double drive);
  // The slow averages and FinishTubeRun of a pair in one loop; finished[c] as FinishTubeRun
  // returns for channel c.
  static void FinishTubePair(RunLane (&lanes)[2], int32_t n, double drive, bool (&finished)[2]);
  bool FinishTapeRun(RunLane& lane, int32_t n, double drive);
  // The outputs sample by sample from the state before the averages, clearing a runaway state
  // as the per-sample forms do and redoing the rest of the run from there.
  void FinishTubeRunCarefully(RunLane& lane, int32_t n, double drive);
  void FinishTapeRunCarefully(RunLane& lane, int32_t n, double drive);
  // A runaway state found at sample i of a run: clears the running state and recomputes the
  // accumulators of the samples after it.
  void RecoverFromRunaway(const double* in, int32_t i, int32_t n, RunArray& acc);

  double mDrift = 1.0;
  double mBiasTarget = 4.0;
  double mRange = 9.0;
  double mDriftDepth = 0.0;
  double mLevelDepth = 0.0;
  double mInputWeight = 1.0;
  double mTapeScale = 1.0;
  double mOutputGain = 1.0;
  Ramp mBias;
  Ramp mDriftRamp;
  Ramp mLevel;
  uint32_t mCounter = 0;
  double mPrevLimited = 0.0;
  double mPrevAverage1 = 0.0;
  double mPrevAverage2 = 0.0;
  double mSlowAverage = 0.0;
  int32_t mBlockLength = 1;
  int32_t mCountdown = 1;
  double mFeedbackCoefficient = 0.0;
  double mAccumulator = 0.0;
  double mAmount = 0.0;
  double mGainDrive = -1.0;
  double mGainDbPerUnit = 0.0;
  double mGain = 1.0;
  SaturationKernelPath mKernelPath = BestSaturationKernelPath();
};

} // namespace ferrolith

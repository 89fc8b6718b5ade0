#pragma once
// One clip stage: input gain in a processing mode (stereo, left, right, mid, side), clipping and
// saturation of both channels, dry/wet mix, unity gain, output gain, decode, and the delta signal
// through the shared delta clips. Stage 0 is the single-band stage; stages 1-3 serve the bands.
//
// Threads: audio thread only, except the first Reset (main thread, processing stopped) and the
// display exchange, which the main thread reads. Later Resets allocate nothing; a change of
// oversampling runs them on the audio thread.

#include <array>
#include <cstdint>

#include "ClipSettingsExchange.h"
#include "ClipStageSettings.h"
#include "ClipUnit.h"
#include "DspMath.h"
#include "PairLevelChains.h"
#include "ParamSmoother.h"
#include "StageTap.h"

namespace ferrolith {

enum ProcessingMode : int32_t {
  kModeStereo = 0,
  kModeLeft = 1,
  kModeRight = 2,
  kModeMid = 3,
  kModeSide = 4,
};

class ClipStage {
public:
  // The values that ramp per sample.
  enum Smoothed : int {
    kInputVolume,
    kOutputVolume,
    kCeilingP,
    kToneP,
    kAdvancedPA,
    kAdvancedPB,
    kAdvancedPC,
    kAdvancedPD,
    kCeilingN,
    kToneN,
    kAdvancedNA,
    kAdvancedNB,
    kAdvancedNC,
    kAdvancedND,
    kSatFeedback,
    kSatDrive,
    kMix,
    kNumSmoothed
  };

  // Units prepared for the rate, ramps start at the settings' present values with the given
  // length.
  void Reset(double rate, int32_t rampLength, const ClipStageSettings& settings, DriftGenerator& drift);
  // Forgets the targets the ramps last headed for, as a new stage has none: after the next
  // Reset the first block ramps (in place) as a new instance's first block does.
  void ForgetTargets() { mSmoothers = {}; }

  // Block start: the ramps head for the settings' values.
  void SetTargets(const ClipStageSettings& settings);

  struct Context {
    int32_t saturationType = 0; // the stage's "sat type"
    bool smartSilence = false;
    ClipUnit* deltaLeft = nullptr;
    ClipUnit* deltaRight = nullptr;
    // The level envelopes of the gained channels' magnitudes that a steady run steps beside the
    // units' meters (ProcessRun), where the owner's meters take them from this stage.
    PairLevelChains* levelChains = nullptr;
  };

  // One stereo sample in place. d is 100 for normal output, 0 for delta listening; the tap's
  // delta pair is filled only while d is below 100, the only time anyone listens to it.
  void Process(double& left, double& right, StageTap& tap, double d, const ClipStageSettings& raw,
               const Context& context);

  // Whether no ramp of the stage moves in this block (set by SetTargets).
  bool Steady() const { return mSteady; }

  // What ProcessRun reports per sample, as StageTap does for Process. Runs are long enough that
  // what the chain and its meters set up once per run is shared out over many samples (at high
  // factors, runs follow one another thousands of times a block).
  struct Run {
    static constexpr int32_t kLength = 256;
    std::array<double, kLength> gainedL, gainedR, mixedL, mixedR, outL, outR;
    // Where the stage's output was the units' own (ProcessRun had them write it), that output,
    // which the mix and the units' output then are too; else null, and the arrays hold them.
    const double* unitsOutputL = nullptr;
    const double* unitsOutputR = nullptr;
    const double* MixedLeft() const { return unitsOutputL ? unitsOutputL : mixedL.data(); }
    const double* MixedRight() const { return unitsOutputR ? unitsOutputR : mixedR.data(); }
    const double* OutLeft() const { return unitsOutputL ? unitsOutputL : outL.data(); }
    const double* OutRight() const { return unitsOutputR ? unitsOutputR : outR.data(); }
    // Whether the context's level chains took this run's gained magnitudes (set by ProcessRun;
    // the meters that read the run clear it).
    bool levelsFollowed = false;
    // Where they did, the chains' summary of those magnitudes.
    PairMagnitudes levelMagnitudes;
  };
  // Process for count (at most Run::kLength) samples of a steady block with d = 100: the same
  // results, with the clip units working through the run at once. decoded must not overlap in.
  void ProcessRun(const double* inL, const double* inR, double* decodedL, double* decodedR, int32_t count, Run& run,
                  const ClipStageSettings& raw, const Context& context);

  ClipUnit& LeftUnit() { return mLeft; }
  ClipUnit& RightUnit() { return mRight; }
  const ClipUnit& LeftUnit() const { return mLeft; }
  const ClipUnit& RightUnit() const { return mRight; }
  // The curve settings of the stage's clip-response display.
  const ClipSettingsExchange& DisplayExchange() const { return mDisplayExchange; }

private:
  void UpdateUnits(const ClipStageSettings& raw, const Context& context);
  void FollowRawGains(const ClipStageSettings& raw);
  double Next(Smoothed which) { return mSmoothers[which].Next(); }
  // 10^(dB/20) of a ramp, recomputed only while it moves.
  double GainOf(Smoothed which, const dspmath::DecibelGain& target);

  std::array<ParamSmoother, kNumSmoothed> mSmoothers{};
  // Whether a ramp that shapes the units moves in this block; when none does, the units are
  // configured once, at the block's first sample.
  bool mUnitsRamping = true;
  bool mSteady = false;
  bool mUnitsConfigured = false;
  ClipUnit mLeft;
  ClipUnit mRight;
  ClipUnitSettings mDisplaySettings;
  bool mDisplayPublished = false;
  ClipSettingsExchange mDisplayExchange;
  dspmath::DecibelGain mInputGainTarget;
  dspmath::DecibelGain mOutputGainTarget;
  dspmath::DecibelGain mRawInputGain;
  dspmath::DecibelGain mRawOutputGain;
};

} // namespace ferrolith

/*
 * Tests ClipStage through a fixture that resets the stage with a ramp length, sets up two delta
 * units as +3 dB hard clips and hands them to the stage through its Context. Each test edits the
 * ClipStageSettings, calls Prepare, then Block to pass the settings to SetTargets, then Run to
 * process one stereo sample. Run returns the two samples as Process left them, and the StageTap
 * exposes the gained, mixed, delta and output values of that sample. Ramps of changed targets run
 * over the length given to Prepare.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ClipStage.h"
#include "DspMath.h"

using namespace ferrolith;

namespace {

class ClipStageTest : public ::testing::Test {
protected:
  // A ramp length of 1 lets a new target arrive within a single sample; tests of ramping pass 4 or
  // 100.
  void Prepare(int32_t rampLength = 1) {
    stage.Reset(rate, rampLength, settings, drift);
    for (ClipUnit* unit : {&deltaL, &deltaR}) {
      unit->Reset(rate, drift);
      unit->Setup(ClipUnitSettings::HardClip(3.0, 3.0, true), false);
    }
    context.deltaLeft = &deltaL;
    context.deltaRight = &deltaR;
  }
  // l and r are copies that Process updates, so the returned pair is the processed sample; d
  // defaults to 100.
  std::pair<double, double> Run(double l, double r, double d = 100.0) {
    stage.Process(l, r, tap, d, settings, context);
    return {l, r};
  }
  void Block() { stage.SetTargets(settings); }

  const double rate = 48000.0;
  DriftGenerator drift{11};
  ClipStageSettings settings;
  ClipStage stage;
  ClipUnit deltaL;
  ClipUnit deltaR;
  ClipStage::Context context;
  StageTap tap;
};

// The left output matches the tanh formula of the 0 % tone case (k = 0.1^1.1 ≈ 0.0794), the right
// -2.0 clips to -1.0, and the tap records the larger magnitude after input gain, 2.0.
TEST_F(ClipStageTest, DefaultsClipAtZeroDbfsWithTheTanhCurve) {
  Prepare();
  Block();
  const auto [l, r] = Run(0.5, -2.0);
  const double k = std::pow(0.1, 1.1);
  EXPECT_NEAR(l, std::tanh(0.5 * k) / std::tanh(k), 1e-12);
  EXPECT_DOUBLE_EQ(r, -1.0);
  EXPECT_DOUBLE_EQ(tap.maxGained, 2.0);
}

TEST_F(ClipStageTest, LeftModeLeavesRightUntouched) {
  // In left mode the right channel must come back bit-exact even with 12 dB of input gain, tiny
  // values included.
  settings.processingMode = kModeLeft;
  settings.inputVolume_dB = 12.0;
  Prepare();
  Block();
  for (double r : {0.3, -5.0, 1e-9}) {
    EXPECT_EQ(Run(0.9, r).second, r);
  }
}

// A mono 0.7 boosted by 6 dB is about 1.40; mid mode must put the same processed value on both
// channels, equal to the tap's first output and not above the 0 dBFS ceiling.
TEST_F(ClipStageTest, MidModeWithMonoSignalGivesProcessedMidOnBoth) {
  settings.processingMode = kModeMid;
  settings.inputVolume_dB = 6.0;
  Prepare();
  Block();
  const auto [l, r] = Run(0.7, 0.7);
  EXPECT_EQ(l, r);
  EXPECT_EQ(l, tap.out[0]);
  EXPECT_LE(l, 1.0);
}

// With a fully dry mix, side mode must rebuild both channels from the dry side plus the untouched
// mid, to rounding.
TEST_F(ClipStageTest, SideModeAddsTheUnprocessedMidBack) {
  settings.processingMode = kModeSide;
  settings.mix_pct = 0.0;
  Prepare();
  Block();
  const auto [l, r] = Run(0.8, 0.2);
  EXPECT_NEAR(l, 0.8, 1e-15);
  EXPECT_NEAR(r, 0.2, 1e-15);
}

struct GainCase {
  double inputVolume_dB;
  int32_t unity;
  double mix_pct;
  double outputVolume_dB;
  double expected; // for input 0.1 through a hard clip at 0 dBFS
};

// Input 0.1 stays below the 0 dBFS hard clip even after +6 dB (about 0.1995), so each row checks
// only the gain path.
TEST_F(ClipStageTest, GainPathTable) {
  const double in = 0.1;
  const GainCase cases[] = {
      {6.0, 1, 100.0, 0.0, in},                           // unity removes the input gain
      {6.0, 0, 100.0, 0.0, in * dspmath::DbToAmp(6.0)},   // no unity
      {-6.0, 1, 100.0, 0.0, in * dspmath::DbToAmp(-6.0)}, // never adds gain back
      {6.0, 0, 0.0, -3.0, in * dspmath::DbToAmp(-3.0)},   // dry only, output gain
      {6.0, 1, 0.0, 0.0, in / dspmath::DbToAmp(6.0)},     // unity divides the dry part too
      {0.0, 0, 50.0, 0.0, in},
  };
  for (const auto& c : cases) {
    // Each row starts from default settings and a fresh Prepare, so no ramp or state carries over
    // from the row before.
    settings = ClipStageSettings{};
    settings.mode = kCurveHardClip;
    settings.inputVolume_dB = c.inputVolume_dB;
    settings.unityGainMode = c.unity;
    settings.mix_pct = c.mix_pct;
    settings.outputVolume_dB = c.outputVolume_dB;
    Prepare();
    Block();
    EXPECT_NEAR(Run(in, in).first, c.expected, 1e-12) << c.inputVolume_dB << " " << c.mix_pct;
  }
}

TEST_F(ClipStageTest, InputGainRampsWhileDeltaUsesTheNewValueAtOnce) {
  Prepare(4);
  Block();
  // The first sample settles the stage at 0 dB input gain before the target moves to 12 dB with a
  // dry mix.
  Run(0.1, 0.1);
  settings.inputVolume_dB = 12.0;
  settings.mix_pct = 0.0;
  Block();
  Run(0.01, 0.01, 0.0);
  EXPECT_NEAR(tap.gained[0], 0.01 * dspmath::DbToAmp(3.0), 1e-15); // a quarter of the ramp
  // Delta listening: input with the raw gain minus the (dry) mixed result.
  EXPECT_NEAR(tap.delta[0], 0.01 * dspmath::DbToAmp(12.0) - tap.mixed[0], 1e-15);
}

TEST_F(ClipStageTest, DeltaIsClippedAtPlusThreeDb) {
  settings.inputVolume_dB = 24.0;
  settings.mix_pct = 0.0;
  Prepare();
  Block();
  // A 24 dB boost of 0.5, about 7.9, drives the delta past +3 dB, where the delta units limit it
  // to DbToAmp(3.0) ≈ 1.4125.
  Run(0.5, 0.5, 0.0);
  EXPECT_NEAR(tap.delta[0], dspmath::DbToAmp(3.0), 1e-12);
}

// Linked ceilings make the negative half clip at ceilingP (-6 dBFS, about -0.501) although
// ceilingN is 0 dBFS; unlinked, -0.9 passes.
TEST_F(ClipStageTest, DualModeWithLinkedCeilingUsesCeilingP) {
  settings.mode = kCurveHardClip;
  settings.dualMode = 1;
  settings.linkCeilPN = 1;
  settings.ceilingP_dBFS = -6.0;
  settings.ceilingN_dBFS = 0.0;
  Prepare();
  Block();
  EXPECT_NEAR(Run(-0.9, 0.9).first, -dspmath::DbToAmp(-6.0), 1e-12);
  settings.linkCeilPN = 0;
  Block();
  EXPECT_NEAR(Run(-0.9, 0.9).first, -0.9, 1e-12);
}

TEST_F(ClipStageTest, NegativeRampsStandStillInSingleModeAndJumpInDualMode) {
  settings.mode = kCurveHardClip;
  Prepare(100);
  Block();
  Run(0.1, 0.1);
  settings.ceilingN_dBFS = -6.0; // changes while single mode ignores it
  Block();
  EXPECT_NEAR(Run(-0.9, 0.9).first, -0.9, 1e-12);
  settings.dualMode = 1;
  Block(); // unchanged target: the ramp has ended, the value is there at once
  EXPECT_NEAR(Run(-0.9, 0.9).first, -dspmath::DbToAmp(-6.0), 1e-12);
}

// Over a 4-sample ramp the ceiling steps to -3, -6, -9 and -12 dBFS on successive samples and
// stays at -12; 0.9 is above each, so each output equals that sample's ceiling.
TEST_F(ClipStageTest, CeilingRampReconfiguresTheUnitsEverySample) {
  settings.mode = kCurveHardClip;
  Prepare(4);
  Block();
  Run(0.1, 0.1);
  settings.ceilingP_dBFS = -12.0;
  Block();
  const double expected[] = {-3.0, -6.0, -9.0, -12.0, -12.0};
  for (double dB : expected) EXPECT_NEAR(Run(0.9, 0.9).first, dspmath::DbToAmp(dB), 1e-12) << dB;
}

// Saturation is on at 80 % drive, yet the settings read from the display exchange must carry the
// curve type with saturation off and zero drive.
TEST_F(ClipStageTest, DisplayExchangeCarriesThePureCurve) {
  settings.mode = kCurveExp;
  settings.satPower = 1;
  settings.satDrive_pct = 80.0;
  Prepare();
  Block();
  Run(0.1, 0.1);
  ClipUnitSettings shown;
  // Read must succeed once a sample has been processed.
  ASSERT_TRUE(stage.DisplayExchange().Read(shown));
  EXPECT_EQ(shown.curveType, kCurveExp);
  EXPECT_FALSE(shown.saturationOn);
  EXPECT_EQ(shown.drive_pct, 0.0);
}

} // namespace

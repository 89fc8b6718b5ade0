/*
 * Tests ClipUnit, which runs a sample through an optional saturation and then a positive and a
 * negative ClipCurve, feeding a clip meter and an amount meter. Curve builds settings with both
 * halves on, single mode and no saturation, and tests change single fields from there. The fixture
 * tests drive ClipSample one value at a time. The ClipUnitBlock tests check that ClipBlock and
 * ClipBlockPair, run over uneven stretches, reproduce ClipSample, and that envelopes fed through
 * PairLevelChains during ClipBlockPair end where envelopes fed one value at a time do.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "ClipUnit.h"
#include "PairLevelChains.h"
#include "PeakEnvelope.h"

using namespace ferrolith;

namespace {

// Settings for one curve on both halves with a shared ceiling and tone and with feedback, drive
// and saturation off, so any other effect a test sees comes from the field it changes.
ClipUnitSettings Curve(int32_t type, double ceiling_dB, double tone_pct) {
  ClipUnitSettings s;
  s.curveType = type;
  s.positiveOn = true;
  s.negativeOn = true;
  s.singleMode = true;
  s.ceilingP_dB = s.ceilingN_dB = ceiling_dB;
  s.toneP_pct = s.toneN_pct = tone_pct;
  s.advanced_pct = {50, 100, 50, 100, 50, 100, 50, 100};
  s.feedback_pct = 0.0;
  s.drive_pct = 0.0;
  s.saturationOn = false;
  s.saturationType = 0;
  return s;
}

class ClipUnitTest : public ::testing::Test {
protected:
  // Each fixture test starts from a unit reset at 44.1 kHz with a drift generator seeded 1.
  void SetUp() override { unit.Reset(44100.0, drift); }
  DriftGenerator drift{1};
  ClipUnit unit;
};

// Below the ceiling the clip meter stays at zero; one clipped sample then moves its momentary mean
// to the checked value.
TEST_F(ClipUnitTest, TanhAtHalfToneAndClipMetering) {
  unit.Setup(Curve(kCurveTanh, 0.0, 50.0), false);
  EXPECT_NEAR(unit.ClipSample(0.5), std::tanh(0.5) / std::tanh(1.0), 1e-12);
  EXPECT_EQ(unit.ClipMeter().MomentaryMean(), 0.0);
  EXPECT_DOUBLE_EQ(unit.ClipSample(2.0), 1.0);
  EXPECT_NEAR(unit.ClipMeter().MomentaryMean(), 1.0 / 17640.0, 1e-15);
}

// Setup returns true the first time and when a curve setting changes, here the ceiling; an
// identical curve with only the smart-silence flag turned on returns false.
TEST_F(ClipUnitTest, SetupReportsRecomputationOnlyOnChange) {
  EXPECT_TRUE(unit.Setup(Curve(kCurveSin, 0.0, 30.0), false));
  EXPECT_FALSE(unit.Setup(Curve(kCurveSin, 0.0, 30.0), true));
  EXPECT_TRUE(unit.Setup(Curve(kCurveSin, -1.0, 30.0), true));
}

// With smart silence a 1e-13 sample passes untouched and adds nothing to the amount meter; without
// it the Exp curve changes the sample and the meter rises.
TEST_F(ClipUnitTest, SmartSilencePassesTinySamplesUnmetered) {
  unit.Setup(Curve(kCurveExp, 0.0, 100.0), true);
  EXPECT_EQ(unit.ClipSample(1e-13), 1e-13);
  EXPECT_EQ(unit.AmountMeter().MomentaryMean(), 0.0);
  unit.Setup(Curve(kCurveExp, 0.0, 100.0), false);
  EXPECT_NE(unit.ClipSample(1e-13), 1e-13);
  EXPECT_GT(unit.AmountMeter().MomentaryMean(), 0.0);
}

// Single mode off lets the negative half use its own -6 dB ceiling while positive values up to 0
// dB pass.
TEST_F(ClipUnitTest, DualModeRoutesHalvesToTheirOwnCurves) {
  ClipUnitSettings s = Curve(kCurveHardClip, 0.0, 100.0);
  s.singleMode = false;
  s.ceilingN_dB = -6.0;
  unit.Setup(s, false);
  EXPECT_DOUBLE_EQ(unit.ClipSample(0.9), 0.9);
  EXPECT_NEAR(unit.ClipSample(-0.9), -std::pow(10.0, -6.0 / 20.0), 1e-12);
  EXPECT_TRUE(unit.NegativeCurve().clipped);
  // Zero belongs to the negative half; the positive curve keeps its own flag.
  unit.ClipSample(0.0);
  // Processing 0.0 clears the flag that -0.9 set on the negative curve, since the new sample does
  // not clip.
  EXPECT_FALSE(unit.NegativeCurve().clipped);
  EXPECT_FALSE(unit.PositiveCurve().clipped);
}

// In single mode the positive switch turns the whole curve off: -3.0 passes as well and the clip
// meter never moves.
TEST_F(ClipUnitTest, SwitchedOffPositiveCurvePassesEverything) {
  ClipUnitSettings s = Curve(kCurveTanh, 0.0, 50.0);
  s.positiveOn = false;
  unit.Setup(s, false);
  EXPECT_EQ(unit.ClipSample(3.0), 3.0);
  EXPECT_EQ(unit.ClipSample(-3.0), -3.0);
  EXPECT_EQ(unit.ClipMeter().MomentaryMean(), 0.0);
}

// NaN and both infinities go in with dirty tape saturation and full feedback on, and each must
// come out finite.
TEST_F(ClipUnitTest, NonFiniteInputIsProcessedAsSilence) {
  ClipUnitSettings s = Curve(kCurveTanh, 0.0, 50.0);
  s.saturationOn = true;
  s.saturationType = kTapeDirty;
  s.drive_pct = 80.0;
  s.feedback_pct = 100.0;
  unit.Setup(s, false);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(std::isfinite(unit.ClipSample(bad)));
  }
  // The unit recovers: ordinary input gives ordinary output.
  for (int i = 0; i < 2000; ++i) EXPECT_TRUE(std::isfinite(unit.ClipSample(0.3 * std::sin(i * 0.1))));
  EXPECT_TRUE(std::isfinite(unit.AmountMeter().MomentaryMean()));
}

TEST_F(ClipUnitTest, HugeFiniteInputDoesNotPoisonTheSaturation) {
  ClipUnitSettings s = Curve(kCurveTanh, 0.0, 50.0);
  s.saturationOn = true;
  s.drive_pct = 100.0;
  s.feedback_pct = 100.0;
  for (int32_t type : {kTubeDirty, kTapeDirty}) {
    s.saturationType = type;
    unit.Reset(44100.0, drift);
    unit.Setup(s, false);
    unit.ClipSample(1e308);
    unit.ClipSample(1e308);
    double last = 0.0;
    for (int i = 0; i < 5000; ++i) last = unit.ClipSample(0.1);
    EXPECT_TRUE(std::isfinite(last)) << type;
    EXPECT_LE(std::fabs(last), 1.0) << type;
  }
}

// Type 9 is outside the curve table, so 5.0 passes unchanged.
TEST_F(ClipUnitTest, CurveTypeOutsideTheTableLeavesSamples) {
  unit.Setup(Curve(9, 0.0, 50.0), false);
  EXPECT_EQ(unit.ClipSample(5.0), 5.0);
}

// Tube warm at zero drive must leave values within the 0 dB hard clip bit-exact.
TEST_F(ClipUnitTest, SaturationDriveZeroTubeIsTransparentBeforeTheCurve) {
  ClipUnitSettings s = Curve(kCurveHardClip, 0.0, 100.0);
  s.saturationOn = true;
  s.saturationType = kTubeWarm;
  s.drive_pct = 0.0;
  unit.Setup(s, false);
  for (double x : {0.1, -0.4, 0.7}) EXPECT_DOUBLE_EQ(unit.ClipSample(x), x);
}

// ClipBlock (runs, four or two samples at a time where it can) gives exactly the samples and
// meter readings of ClipSample one at a time, for the default Tanh at several tones and for
// other curves, with runs that do not fill whole vectors.
TEST(ClipUnitBlock, MatchesClipSampleExactly) {
  struct Case {
    int32_t curve;
    double ceiling_dB;
    double tone_pct;
    bool dual;
  };
  const Case cases[] = {{kCurveTanh, -1.0, 0.0, false},       {kCurveTanh, -1.0, 10.0, false},
                        {kCurveTanh, -6.0, 50.0, false},      {kCurveTanh, 0.0, 100.0, false},
                        {kCurveHardClip, -3.0, 100.0, false}, {kCurveTanh, -1.0, 10.0, true}};
  constexpr int32_t kCount = 1000;
  std::vector<double> in(kCount);
  uint32_t seed = 5u;
  for (int32_t i = 0; i < kCount; ++i) {
    // A linear congruential step; seed >> 8 keeps 24 bits and division by 2^23 gives [0, 2), so
    // the inputs span [-3, 3).
    seed = seed * 1664525u + 1013904223u;
    in[static_cast<std::size_t>(i)] = 3.0 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
  }
  // With the run lengths below, indices 7 and 8 fall inside the second run and index 9 starts the
  // third.
  in[7] = std::nan("");
  in[8] = INFINITY;
  in[9] = 1e-300;
  // Each case gets fresh units, both reset from the same drift generator and set up alike.
  for (const Case& c : cases) {
    DriftGenerator drift{1};
    ClipUnit block;
    ClipUnit single;
    block.Reset(48000.0, drift);
    single.Reset(48000.0, drift);
    ClipUnitSettings s = Curve(c.curve, c.ceiling_dB, c.tone_pct);
    s.singleMode = !c.dual;
    block.Setup(s, false);
    single.Setup(s, false);
    std::vector<double> out(kCount);
    for (int32_t start = 0; start < kCount;) {
      // Run lengths are 1 + (start·7) mod 131, between 1 and 131: starts 0, 1, 9, 73 give lengths
      // 1, 8, 64, 119.
      const int32_t n = std::min<int32_t>(kCount - start, 1 + (start * 7) % 131);
      block.ClipBlock(&in[static_cast<std::size_t>(start)], &out[static_cast<std::size_t>(start)], n);
      start += n;
    }
    for (int32_t i = 0; i < kCount; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // Outputs must be bit-identical to ClipSample on the single unit, fed afterwards in the same
      // order.
      ASSERT_EQ(out[k], single.ClipSample(in[k])) << "curve " << c.curve << " tone " << c.tone_pct << " at " << i;
    }
    EXPECT_EQ(block.ClipMeter().MomentaryMean(), single.ClipMeter().MomentaryMean()) << c.tone_pct;
    EXPECT_EQ(block.AmountMeter().MomentaryMean(), single.AmountMeter().MomentaryMean()) << c.tone_pct;
    EXPECT_EQ(block.AmountMeter().MomentaryMax(), single.AmountMeter().MomentaryMax()) << c.tone_pct;
    // Inputs up to magnitude 3 exceed every ceiling, so a zero clip meter would mean the
    // comparison covered no clipping.
    EXPECT_GT(block.ClipMeter().MomentaryMean(), 0.0) << c.tone_pct;
  }
}

// Saturated units in runs: the curve after the saturation (as vectors where it is the default
// Tanh) follows ClipSample to within the vector math's last bits, meters included, and the two
// units of a stereo pair, saturated side by side, give exactly what each gives alone.
TEST(ClipUnitBlock, SaturatedRunsFollowClipSampleAndPairsEqualSingleUnits) {
  struct Case {
    int32_t curve;
    double tone_pct;
    bool dual;
    int32_t saturationType;
    double feedback_pct;
  };
  const Case cases[] = {{kCurveTanh, 0.0, false, kTubeWarm, 0.0},
                        {kCurveTanh, 0.0, false, kTapeDirty, 30.0},
                        {kCurveTanh, 60.0, false, kTubeDirty, 50.0},
                        {kCurveSin, 20.0, true, kTapeWarm, 0.0}};
  constexpr int32_t kCount = 3000;
  std::vector<double> inL(kCount);
  std::vector<double> inR(kCount);
  // Left is a product of two sines peaking at 1.6, right a 0.9 sine, so both channels pass the -1
  // dB ceiling of about 0.891.
  for (int32_t i = 0; i < kCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    inL[k] = 1.6 * std::sin(0.021 * i) * std::sin(0.0013 * i);
    inR[k] = 0.9 * std::sin(0.034 * i + 1.0);
  }
  inL[100] = std::nan("");
  for (const Case& c : cases) {
    ClipUnitSettings s = Curve(c.curve, -1.0, c.tone_pct);
    s.singleMode = !c.dual;
    s.saturationOn = true;
    s.saturationType = c.saturationType;
    s.drive_pct = 70.0;
    s.feedback_pct = c.feedback_pct;
    // Three generators with the same seed give the pair, alone and sample units matching drift.
    DriftGenerator pairDrift{3};
    DriftGenerator aloneDrift{3};
    DriftGenerator sampleDrift{3};
    ClipUnit pair[2];
    ClipUnit alone[2];
    ClipUnit sample[2];
    for (ClipUnit& u : pair) u.Reset(48000.0, pairDrift);
    for (ClipUnit& u : alone) u.Reset(48000.0, aloneDrift);
    for (ClipUnit& u : sample) u.Reset(48000.0, sampleDrift);
    for (ClipUnit* u : {&pair[0], &pair[1], &alone[0], &alone[1], &sample[0], &sample[1]}) u->Setup(s, false);
    std::vector<double> pairL(kCount);
    std::vector<double> pairR(kCount);
    std::vector<double> aloneL(kCount);
    std::vector<double> aloneR(kCount);
    for (int32_t start = 0; start < kCount;) {
      // Runs of 1 to 300 samples, from 1 + (start·7) mod 300.
      const int32_t n = std::min<int32_t>(kCount - start, 1 + (start * 7) % 300);
      const auto k = static_cast<std::size_t>(start);
      ClipUnit::ClipBlockPair(pair[0], &inL[k], &pairL[k], pair[1], &inR[k], &pairR[k], n);
      alone[0].ClipBlock(&inL[k], &aloneL[k], n);
      alone[1].ClipBlock(&inR[k], &aloneR[k], n);
      start += n;
    }
    // Pair processing must equal two separate ClipBlock calls exactly; against ClipSample only
    // 1e-12 is required.
    ASSERT_EQ(pairL, aloneL) << c.saturationType;
    ASSERT_EQ(pairR, aloneR) << c.saturationType;
    for (int32_t i = 0; i < kCount; ++i) {
      const auto k = static_cast<std::size_t>(i);
      ASSERT_NEAR(aloneL[k], sample[0].ClipSample(inL[k]), 1e-12) << c.saturationType << " at " << i;
      ASSERT_NEAR(aloneR[k], sample[1].ClipSample(inR[k]), 1e-12) << c.saturationType << " at " << i;
    }
    for (int channel = 0; channel < 2; ++channel) {
      const auto ch = static_cast<std::size_t>(channel);
      EXPECT_EQ(pair[ch].ClipMeter().MomentaryMean(), alone[ch].ClipMeter().MomentaryMean());
      EXPECT_EQ(pair[ch].AmountMeter().MomentaryMean(), alone[ch].AmountMeter().MomentaryMean());
      EXPECT_EQ(pair[ch].AmountMeter().MomentaryMax(), alone[ch].AmountMeter().MomentaryMax());
      EXPECT_NEAR(alone[ch].AmountMeter().MomentaryMean(), sample[ch].AmountMeter().MomentaryMean(), 1e-12);
      EXPECT_NEAR(alone[ch].AmountMeter().MomentaryMax(), sample[ch].AmountMeter().MomentaryMax(), 1e-12);
    }
  }
}

// Two units of the default curve with a stage's level chains (the envelopes of the larger
// magnitude and of each channel's, instant rises without hold) end where units alone and the
// envelopes fed one value at a time do: outputs, meters and envelopes, through runs of uneven
// lengths, with a NaN and a stretch of near silence where the levels fall below the floor.
TEST(ClipUnitBlock, DefaultCurvePairsWithLevelChainsEqualUnitsAloneAndEnvelopesStepByStep) {
  constexpr int32_t kCount = 6000;
  constexpr double kRate = 192000.0;
  std::vector<double> inL(kCount);
  std::vector<double> inR(kCount);
  for (int32_t i = 0; i < kCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Samples 3000 to 3699 are scaled by 1e-9 to make the near-silent stretch.
    const double quiet = i >= 3000 && i < 3700 ? 1e-9 : 1.0;
    inL[k] = quiet * 1.6 * std::sin(0.021 * i) * std::sin(0.0013 * i);
    inR[k] = quiet * 0.9 * std::sin(0.034 * i + 1.0);
  }
  inL[100] = std::nan("");
  // The default tanh curve at a -1 dB ceiling and 2 % tone, shared by all four units.
  const ClipUnitSettings s = Curve(kCurveTanh, -1.0, 2.0);
  DriftGenerator pairDrift{3};
  DriftGenerator aloneDrift{3};
  ClipUnit pair[2];
  ClipUnit alone[2];
  for (ClipUnit& u : pair) u.Reset(kRate, pairDrift);
  for (ClipUnit& u : alone) u.Reset(kRate, aloneDrift);
  for (ClipUnit* u : {&pair[0], &pair[1], &alone[0], &alone[1]}) u->Setup(s, false);
  std::array<PeakEnvelope, 3> chained;
  std::array<PeakEnvelope, 3> expected;
  // Both envelope sets get the same setup and the same first step, so any later difference comes
  // from how they are fed.
  for (std::size_t e = 0; e < 3; ++e) {
    for (auto* set : {&chained, &expected}) {
      (*set)[e].Setup(0.0, 0.999, 0);
      (*set)[e].Process(0.5); // the first step, after which an envelope follows without hold
    }
  }
  PairLevelChains chains;
  // The three chained envelopes correspond to max(|l|, |r|), |l| and |r| in that order, as the
  // expected set is fed below.
  chains.envelopes = {&chained[0], &chained[1], &chained[2]};
  std::vector<double> pairL(kCount);
  std::vector<double> pairR(kCount);
  std::vector<double> aloneL(kCount);
  std::vector<double> aloneR(kCount);
  for (int32_t start = 0; start < kCount;) {
    const int32_t n = std::min<int32_t>(kCount - start, 1 + (start * 7) % 300);
    const auto k = static_cast<std::size_t>(start);
    ClipUnit::ClipBlockPair(pair[0], &inL[k], &pairL[k], pair[1], &inR[k], &pairR[k], n, &chains);
    alone[0].ClipBlock(&inL[k], &aloneL[k], n);
    alone[1].ClipBlock(&inR[k], &aloneR[k], n);
    for (int32_t i = 0; i < n; ++i) {
      // The expected envelopes take the magnitudes of the inputs, not the outputs, one value at a
      // time, the NaN at index 100 included.
      const double l = std::fabs(inL[k + static_cast<std::size_t>(i)]);
      const double r = std::fabs(inR[k + static_cast<std::size_t>(i)]);
      expected[0].Process(std::max(l, r));
      expected[1].Process(l);
      expected[2].Process(r);
    }
    start += n;
    // After every run all envelope fields must match exactly, not just the level.
    for (std::size_t e = 0; e < 3; ++e) {
      ASSERT_EQ(chained[e].value, expected[e].value) << e << " at " << start;
      ASSERT_EQ(chained[e].maxValue, expected[e].maxValue) << e;
      ASSERT_EQ(chained[e].holdCount, expected[e].holdCount) << e;
      ASSERT_EQ(chained[e].state, expected[e].state) << e;
    }
    for (std::size_t ch = 0; ch < 2; ++ch) {
      ASSERT_EQ(pair[ch].ClipMeter().MomentaryMean(), alone[ch].ClipMeter().MomentaryMean()) << start;
      ASSERT_EQ(pair[ch].ClipMeter().MomentaryMax(), alone[ch].ClipMeter().MomentaryMax()) << start;
      ASSERT_EQ(pair[ch].AmountMeter().MomentaryMean(), alone[ch].AmountMeter().MomentaryMean()) << start;
      ASSERT_EQ(pair[ch].AmountMeter().MomentaryMax(), alone[ch].AmountMeter().MomentaryMax()) << start;
    }
  }
  EXPECT_EQ(pairL, aloneL);
  EXPECT_EQ(pairR, aloneR);
  // Clipping must have occurred on the left for the meter comparisons to mean anything.
  EXPECT_GT(pair[0].ClipMeter().MomentaryMax(), 0.0);
}

} // namespace

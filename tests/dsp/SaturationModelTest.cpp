#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ClipUnit.h"
#include "SaturationModel.h"

namespace {

std::vector<double> Render(int32_t type, double drive, double feedback, int32_t counter,
                           int samples = 3000) {
  SaturationModel model;
  model.Reset(44100.0, counter);
  model.Configure(type, drive, feedback);
  std::vector<double> out;
  for (int i = 0; i < samples; ++i) {
    const double x = 0.5 * std::sin(i * 0.05);
    out.push_back(type <= kTubeDirty ? model.SaturateTube(x, drive) : model.SaturateTape(x, drive));
  }
  return out;
}

TEST(Saturation, BlockLengthFollowsTheRate) {
  SaturationModel model;
  model.Reset(44100.0, 0);
  EXPECT_EQ(model.BlockLength(), 735);
}

TEST(Saturation, TubeAtZeroDriveReturnsInputExactly) {
  SaturationModel model;
  model.Reset(48000.0, 12345);
  model.Configure(kTubeDirty, 0.0, 50.0);
  for (double x : {0.3, -0.9, 0.0, 1.7}) {
    EXPECT_EQ(model.SaturateTube(x, 0.0), x);
    EXPECT_EQ(model.Amount(), 0.0);
  }
}

TEST(Saturation, TapeAtFullDriveStaysBoundedAndColours) {
  const auto out = Render(kTapeWarm, 1.0, 100.0, 7);
  double maxAbs = 0.0;
  for (double y : out) {
    ASSERT_TRUE(std::isfinite(y));
    maxAbs = std::max(maxAbs, std::fabs(y));
  }
  // Gain about -2.86 dB on the dry part plus at most 0.5 of limited colour.
  EXPECT_LT(maxAbs, (0.5 + 0.5) * std::pow(10.0, -2.86 / 20.0) + 1e-3);
}

TEST(Saturation, FeedbackCoefficients) {
  SaturationModel tube;
  tube.Configure(kTubeClean, 0.5, 100.0);
  EXPECT_EQ(tube.FeedbackCoefficient(), 1.0);
  SaturationModel tape;
  tape.Configure(kTapeClean, 0.5, 100.0);
  EXPECT_EQ(tape.FeedbackCoefficient(), 0.5);
}

TEST(Saturation, CleanVariantsIgnoreTheDriftCounter) {
  for (int32_t type : {kTubeClean, kTapeClean}) {
    EXPECT_EQ(Render(type, 0.7, 20.0, 1), Render(type, 0.7, 20.0, 99991)) << type;
  }
}

TEST(Saturation, DirtyVariantsDependOnlyOnTheCounterStart) {
  for (int32_t type : {kTubeDirty, kTapeDirty}) {
    EXPECT_EQ(Render(type, 0.7, 20.0, 42), Render(type, 0.7, 20.0, 42)) << type;
    EXPECT_NE(Render(type, 0.7, 20.0, 42), Render(type, 0.7, 20.0, 43)) << type;
  }
}

TEST(Saturation, UnitsDrawTheirOwnCountersFromTheSeededGenerator) {
  ClipUnitSettings s;
  s.curveType = kCurveHardClip;
  s.ceilingP_dB = s.ceilingN_dB = 0.0;
  s.toneP_pct = s.toneN_pct = 100.0;
  s.advanced_pct.fill(0.0);
  s.feedback_pct = 30.0;
  s.drive_pct = 60.0;
  s.saturationOn = true;
  s.saturationType = kTubeDirty;
  auto render = [&](uint32_t seed) {
    DriftGenerator drift(seed);
    ClipUnit a;
    ClipUnit b;
    a.Reset(44100.0, drift);
    b.Reset(44100.0, drift);
    a.Setup(s, false);
    b.Setup(s, false);
    std::vector<double> outA;
    std::vector<double> outB;
    for (int i = 0; i < 5000; ++i) {
      const double x = 0.4 * std::sin(i * 0.01);
      outA.push_back(a.ClipSample(x));
      outB.push_back(b.ClipSample(x));
    }
    return std::make_pair(outA, outB);
  };
  const auto first = render(5);
  EXPECT_EQ(first, render(5));       // a fixed seed repeats
  EXPECT_NE(first.first, first.second); // two units drift apart
}

TEST(Saturation, UnknownTypeChangesNothing) {
  SaturationModel model;
  model.Configure(kTubeClean, 0.5, 40.0);
  model.Configure(9, 0.5, 80.0);
  EXPECT_EQ(model.FeedbackCoefficient(), 0.4);
}

} // namespace

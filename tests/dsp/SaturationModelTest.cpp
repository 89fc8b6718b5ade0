#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "ClipUnit.h"
#include "SaturationModel.h"

using namespace ferrolith;

namespace {

std::vector<double> Render(int32_t type, double drive, double feedback, int32_t counter, int samples = 3000) {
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
  EXPECT_EQ(first, render(5));          // a fixed seed repeats
  EXPECT_NE(first.first, first.second); // two units drift apart
}

// While the level term stays within 4.8 of the bias (a >= -1.2) the ratio is bounded whatever
// the drive, drift and bias ramp: the limit never acts there, so the sound is unchanged. Past
// it the ratio grows with the level, which is what the limit is for.
TEST(Saturation, TubeRatioLimitActsOnlyWhereTheRatioIsUnbounded) {
  constexpr double kMaxV = 3.705064;
  double largest = 0.0;
  for (double bias = 0.0; bias <= 4.0; bias += 0.25) {
    for (double level = 0.0; (bias - level) * 0.25 >= -1.2; level += 0.05) {
      for (double drift : {-0.7, -0.3, 0.0, 0.3, 0.7}) {
        const double a = (bias - level) * 0.25;
        const double b = (9.0 - level - drift) / 9.0;
        for (int i = -200; i <= 200; ++i) {
          const double r = SaturationModel::TubeRatio(a, b, kMaxV * i / 200.0);
          largest = std::max(largest, std::fabs(r));
        }
      }
    }
  }
  EXPECT_LT(largest, SaturationModel::kTubeRatioLimit);
  EXPECT_GT(largest, SaturationModel::kTubeRatioLimit - 1e-3); // the limit is the bounded maximum
  // A unit input of 5 (level 15 in "Tube warm") on a negative accumulator.
  EXPECT_GT(SaturationModel::TubeRatio((4.0 - 15.0) * 0.25, (9.0 - 15.0) / 9.0, -kMaxV), 100.0);
}

// Hot input (music at +19 dB and more, with and without feedback) never takes a tube above its
// bound: gain x ((1 - d^2) |x| + 2 d^2 x limit), the gain being 10^(6.5 d / 20).
TEST(Saturation, TubeOutputStaysWithinReachOfItsInput) {
  for (int32_t type : {kTubeClean, kTubeWarm, kTubeDirty}) {
    for (double feedback : {0.0, 50.0, 100.0}) {
      for (double drive : {0.3, 0.82, 1.0}) {
        SaturationModel model;
        model.Reset(48000.0, 1234567);
        model.Configure(type, drive, feedback);
        std::minstd_rand noise(11);
        std::normal_distribution<double> gauss(0.0, 1.0);
        double filtered = 0.0;
        const double gain = std::pow(10.0, 6.5 * drive / 20.0);
        double worst = 0.0;
        for (int i = 0; i < 48000; ++i) {
          filtered = 0.95 * filtered + 0.05 * gauss(noise);
          const double t = i / 48000.0;
          const double x = 12.0 * (0.6 * std::sin(2.0 * 3.14159265358979 * 80.0 * t) + 2.0 * filtered);
          const double y = model.SaturateTube(x, drive);
          const double bound =
              gain * ((1.0 - drive * drive) * std::fabs(x) + 2.0 * drive * drive * SaturationModel::kTubeRatioLimit);
          worst = std::max(worst, std::fabs(y) / bound);
        }
        EXPECT_LE(worst, 1.0 + 1e-12) << type << " " << feedback << " " << drive;
      }
    }
  }
}

TEST(Saturation, UnknownTypeChangesNothing) {
  SaturationModel model;
  model.Configure(kTubeClean, 0.5, 40.0);
  model.Configure(9, 0.5, 80.0);
  EXPECT_EQ(model.FeedbackCoefficient(), 0.4);
}

} // namespace

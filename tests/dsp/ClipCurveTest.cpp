/*
 * Checks ClipCurve: each test builds a curve through MakeCurve, which passes a type, a ceiling in
 * dB, a tone percentage and eight advanced control values to Configure, then feeds samples to
 * Apply and reads the public clipped, amount and inverseCeiling fields left behind. A
 * parameterised suite checks single values and odd symmetry for each shape at a 0 dB ceiling. The
 * fixed tests cover the ceiling point, clipping beyond it, scaling by the ceiling, the hard clip
 * on special values and on an unknown type, and two properties of SolveBezierCurve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ClipCurve.h"

using namespace ferrolith;

namespace {

// Clip Adv with every control value at 50 % is the identity.
constexpr std::array<double, 8> kNeutralAdvanced{50, 50, 50, 50, 50, 50, 50, 50};

// Returns a configured curve by value; the advanced controls default to kNeutralAdvanced, so
// callers that only vary type, ceiling and tone get the identity Clip Adv setting.
ClipCurve MakeCurve(int32_t type, double ceiling_dB, double tone_pct,
                    const std::array<double, 8>& advanced = kNeutralAdvanced) {
  ClipCurve curve;
  curve.Configure(type, ceiling_dB, tone_pct, advanced);
  return curve;
}

// One row of the parameterised suite: expected is the output for input at a 0 dB ceiling, compared
// within tolerance, and name labels a failing row.
struct CurveCase {
  const char* name;
  int32_t type;
  double tone_pct;
  double input;
  double expected;
  double tolerance;
};

class CurveValues : public ::testing::TestWithParam<CurveCase> {};

// Within the ceiling the curve must not report clipping, and negating the input must negate the
// output.
TEST_P(CurveValues, MapsInputAtZeroDbCeiling) {
  const CurveCase& c = GetParam();
  ClipCurve curve = MakeCurve(c.type, 0.0, c.tone_pct);
  EXPECT_NEAR(curve.Apply(0, c.input), c.expected, c.tolerance) << c.name;
  EXPECT_FALSE(curve.clipped);
  // Odd symmetry.
  EXPECT_NEAR(curve.Apply(0, -c.input), -c.expected, c.tolerance) << c.name;
}

// At 0 % tone the tanh row expects the same normalised form as at 50 %, tanh(a·x)/tanh(a), but
// with a = 0.1^1.1 ≈ 0.0794 instead of 1, which for x = 0.5 gives about 0.5005.
INSTANTIATE_TEST_SUITE_P(
    AllShapes, CurveValues,
    ::testing::Values(CurveCase{"tanh 50%", kCurveTanh, 50.0, 0.5, std::tanh(0.5) / std::tanh(1.0), 1e-12},
                      CurveCase{"tanh 0%", kCurveTanh, 0.0, 0.5,
                                std::tanh(0.5 * std::pow(0.1, 1.1)) / std::tanh(std::pow(0.1, 1.1)), 1e-12},
                      CurveCase{"sin 100%", kCurveSin, 100.0, 0.5, std::sqrt(0.5), 1e-12},
                      CurveCase{"exp 100%", kCurveExp, 100.0, 0.5, 1.0 - std::pow(2.0, -10.0), 1e-12},
                      CurveCase{"exp 0%", kCurveExp, 0.0, 0.3, 0.3, 1e-12},
                      CurveCase{"clip pro 100%", kCurveClipPro, 100.0, 0.5, 0.958, 1e-3},
                      CurveCase{"clip pro 0%", kCurveClipPro, 0.0, 0.5, 0.5, 1e-7},
                      CurveCase{"clip adv neutral", kCurveClipAdv, 100.0, 0.37, 0.37, 1e-7},
                      CurveCase{"clip adv 0%", kCurveClipAdv, 0.0, 0.8, 0.8, 1e-7}));

// Input 1.0 equals the 0 dB ceiling, so for each of the five shapes and three tones the ceiling
// must map to itself in both polarities without setting clipped.
TEST(ClipCurve, EveryShapeMapsTheCeilingOntoItself) {
  for (int32_t type : {kCurveTanh, kCurveSin, kCurveExp, kCurveClipPro, kCurveClipAdv}) {
    for (double tone : {0.0, 37.0, 100.0}) {
      ClipCurve curve = MakeCurve(type, 0.0, tone);
      EXPECT_NEAR(curve.Apply(0, 1.0), 1.0, 1e-9) << type << " " << tone;
      EXPECT_FALSE(curve.clipped);
      EXPECT_NEAR(curve.Apply(0, -1.0), -1.0, 1e-9);
    }
  }
}

// Past the ceiling the output is the ceiling with the input's sign, clipped is set and amount
// reads zero; -7.0 shows the limit holds however far out the input is.
TEST(ClipCurve, BeyondTheCeilingClipsWithZeroAmount) {
  ClipCurve curve = MakeCurve(kCurveTanh, 0.0, 50.0);
  EXPECT_DOUBLE_EQ(curve.Apply(0, 2.0), 1.0);
  EXPECT_TRUE(curve.clipped);
  EXPECT_EQ(curve.amount, 0.0);
  EXPECT_DOUBLE_EQ(curve.Apply(0, -7.0), -1.0);
}

// At a 0 dB ceiling the normalised sample is the input itself, so amount must equal the distance
// between output and input, here tanh(0.5)/tanh(1) − 0.5 ≈ 0.107.
TEST(ClipCurve, AmountIsTheDistanceOfTheNormalisedSample) {
  ClipCurve curve = MakeCurve(kCurveTanh, 0.0, 50.0);
  const double y = curve.Apply(0, 0.5);
  EXPECT_NEAR(curve.amount, std::fabs(y - 0.5), 1e-15);
}

// Only the first four controls differ from 50; index 0 bends 0.25 to about 0.702 while index 1
// leaves it unchanged, so each index reads its own controls.
TEST(ClipCurve, ClipAdvUsesTheControlValuesOfItsSide) {
  const std::array<double, 8> advanced{20, 90, 10, 60, 50, 50, 50, 50};
  ClipCurve curve = MakeCurve(kCurveClipAdv, 0.0, 100.0, advanced);
  EXPECT_NEAR(curve.Apply(0, 0.25), 0.702, 1e-3);
  EXPECT_NEAR(curve.Apply(1, 0.25), 0.25, 1e-7); // negative values are neutral
}

// A 6 dB ceiling gives g = 10^(6/20) ≈ 1.9953 and Configure stores 1/g; an input of 0.5·g must map
// to g times the 0 dB result for 0.5.
TEST(ClipCurve, CeilingScalesInAndOut) {
  const double g = std::pow(10.0, 6.0 / 20.0);
  ClipCurve curve = MakeCurve(kCurveTanh, 6.0, 50.0);
  EXPECT_NEAR(curve.inverseCeiling, 1.0 / 1.9952623, 1e-7);
  EXPECT_NEAR(curve.Apply(0, 0.5 * g), g * std::tanh(0.5) / std::tanh(1.0), 1e-12);
}

struct HardClipCase {
  double input;
  double expected;
  bool clipped;
};

// Hard clip passes anything within ±1 exactly and sets clipped only past it; infinity clips to 1,
// and NaN must come out as exactly 0.0 without clipping, since EXPECT_EQ against NaN would never
// pass.
TEST(ClipCurve, HardClipTable) {
  ClipCurve curve = MakeCurve(kCurveHardClip, 0.0, 100.0);
  const HardClipCase cases[] = {
      {1.5, 1.0, true},
      {1.0, 1.0, false},
      {-1.0, -1.0, false},
      {-3.0, -1.0, true},
      {0.25, 0.25, false},
      {0.0, 0.0, false},
      {std::numeric_limits<double>::infinity(), 1.0, true},
      {std::numeric_limits<double>::quiet_NaN(), 0.0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(curve.Apply(0, c.input), c.expected) << c.input;
    EXPECT_EQ(curve.clipped, c.clipped) << c.input;
  }
}

// With a 3 dB ceiling any larger input clips to 10^(3/20) ≈ 1.4125375.
TEST(ClipCurve, DeltaCeilingIsPlusThreeDb) {
  ClipCurve curve = MakeCurve(kCurveHardClip, 3.0, 100.0);
  EXPECT_NEAR(curve.Apply(0, 5.0), 1.4125375, 1e-7);
}

// Configure with type 7, which names no shape, makes Apply return its input and leaves clipped as
// the earlier clipped sample 2.0 set it.
TEST(ClipCurve, UnknownTypeLeavesSampleAndFlagsAlone) {
  ClipCurve curve = MakeCurve(kCurveHardClip, 0.0, 100.0);
  curve.Apply(0, 2.0);
  curve.Configure(7, 0.0, 0.0, kNeutralAdvanced);
  EXPECT_EQ(curve.Apply(0, 3.0), 3.0);
  EXPECT_TRUE(curve.clipped);
}

// The check holds for any double, so what the test proves is that the solver returns for a NaN
// input instead of looping.
TEST(Bezier, NanInputEndsWithoutHanging) {
  const double y = SolveBezierCurve(std::numeric_limits<double>::quiet_NaN(), 1.0, 1e-8);
  EXPECT_TRUE(std::isfinite(y) || std::isnan(y));
}

// Inputs run from 0.01 to 1.00; since previous starts at 0, the outputs must also be non-negative
// and never fall.
TEST(Bezier, MonotonicOverTheRange) {
  double previous = 0.0;
  for (int i = 1; i <= 100; ++i) {
    const double y = SolveBezierCurve(i / 100.0, 0.8, 1e-8);
    EXPECT_GE(y, previous);
    previous = y;
  }
}

} // namespace

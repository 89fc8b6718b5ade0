#pragma once
// One half of a clip transfer curve: maps -ceiling..+ceiling onto itself with one of five shapes
// and clips everything beyond, or clamps hard at the ceiling (curve type 20).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "DspMath.h"

namespace ferrolith {

enum ClipCurveType : int32_t {
  kCurveTanh = 0,
  kCurveSin = 1,
  kCurveExp = 2,
  kCurveClipPro = 3,
  kCurveClipAdv = 4,
  kCurveHardClip = 20,
};

struct ClipCurve {
  int32_t curveType = kCurveTanh;
  double ceiling = 1.0;
  double inverseCeiling = 1.0;
  double negativeCeiling = -1.0;
  double tone = 0.0; // 0..1
  double tanhSteepness = 1.0;
  double tolerance = 1e-8;
  std::array<double, 8> advanced{}; // positive A, B, C, D, then negative A, B, C, D; 0..1
  bool clipped = false;
  double amount = 0.0;

  // Values derived from the fields above, so the per-sample path costs no exponentials.
  double inverseTanhK = 1.0;
  double sinAngle = 0.0;
  double inverseSinAngle = 0.0;
  double expExponent = 1.0;

  // Sets ceiling (dB) and tone (%) and derives the curve's constants.
  void Configure(int32_t type, double ceiling_dB, double tone_pct, const std::array<double, 8>& advanced_pct);

  // side 0 positive, 1 negative (chooses the Clip Adv control values). Inline, with the hard
  // clip and the Tanh curve written out, as it runs for every sample of every unit.
  double Apply(int side, double x) {
    if (curveType == kCurveHardClip) {
      // A NaN must not slip through the clamp as the ceiling.
      if (std::isnan(x)) x = 0.0;
      const double y = std::max(negativeCeiling, std::min(ceiling, x));
      clipped = std::fabs(x) > ceiling;
      amount = clipped ? 0.0 : std::fabs(y - x);
      return y;
    }
    if (curveType < kCurveTanh || curveType > kCurveClipAdv) return x;

    clipped = false;
    const double u = x * inverseCeiling;
    const double au = std::fabs(u);
    double y;
    if (au > 1.0) {
      clipped = true;
      y = u > 0.0 ? 1.0 : (u < 0.0 ? -1.0 : 0.0);
      amount = 0.0;
    } else {
      y = curveType == kCurveTanh ? dspmath::Tanh(tanhSteepness * u) * inverseTanhK : Shape(side, u, au);
      amount = std::fabs(y - u);
    }
    return y * ceiling;
  }

private:
  // The curves other than Tanh, for |u| <= 1.
  double Shape(int side, double u, double au) const;
};

// The two cubic Bezier transfers; a in 0..1, returns y(s) where x(s) = a within the tolerance.
double SolveBezierCurve(double a, double tone, double tolerance);
double SolveBezierCurveAdv(double a, double tone, double A, double B, double C, double D, double tolerance);

} // namespace ferrolith

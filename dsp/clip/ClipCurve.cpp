/*
 * Computes the non-Tanh clip shapes for ClipCurve. Configure turns the dB and percent settings
 * into the ceiling, tone and derived constants once, so that Shape only maps a normalized
 * magnitude through the sine, the exponential or one of two cubic Bezier transfers. Each Bezier
 * runs from (0,0) to (1,1); its parameter s is found by bisection so that x(s) matches the input,
 * and y(s) is returned.
 */
#include "ClipCurve.h"

#include <algorithm>
#include <cmath>

#include "DspMath.h"

namespace ferrolith {

namespace {

double Sign(double u) { return u > 0.0 ? 1.0 : (u < 0.0 ? -1.0 : 0.0); }

double BezierAxis(double s, double p1, double p2) {
  const double r = 1.0 - s;
  return 3.0 * s * r * r * p1 + 3.0 * s * s * r * p2 + s * s * s;
}

// Bisection on x(s) = a, which is monotonic because both control abscissas lie in 0..1.
double SolveBezier(double a, double x1, double y1, double x2, double y2, double tolerance) {
  a = std::clamp(a, 0.0, 1.0);
  // Exact ends return without iterating; the clamp first sends out-of-range input to the nearest
  // end.
  if (a == 0.0) return 0.0;
  if (a == 1.0) return 1.0;
  double lo = 0.0;
  double hi = 1.0;
  double s = 0.5;
  double x = BezierAxis(s, x1, x2);
  // The bound only guards against a tolerance below double resolution; 64 halvings exhaust it.
  for (int i = 0; i < 64 && std::fabs(a - x) > tolerance; ++i) {
    // x below a means the root lies at a larger s.
    if (a > x) lo = s;
    else hi = s;
    s = 0.5 * (lo + hi);
    x = BezierAxis(s, x1, x2);
  }
  return BezierAxis(s, y1, y2);
}

} // namespace

double SolveBezierCurve(double a, double t, double tolerance) {
  return SolveBezier(a, 1.0 - t, 1.0, 1.0 - 0.5 * t, 1.0, tolerance);
}

double SolveBezierCurveAdv(double a, double t, double A, double B, double C, double D, double tolerance) {
  return SolveBezier(a, t * C, t * D, (1.0 - t) + t * A, (1.0 - t) + t * B, tolerance);
}

void ClipCurve::Configure(int32_t type, double ceiling_dB, double tone_pct, const std::array<double, 8>& advanced_pct) {
  curveType = type;
  // A ceiling at or below kSilenceDb becomes 0.
  ceiling = ceiling_dB > dspmath::kSilenceDb ? dspmath::DbToAmp(ceiling_dB) : 0.0;
  inverseCeiling = 1.0 / ceiling;
  negativeCeiling = -ceiling;
  tone = tone_pct / 100.0;
  // Tone 0.5 gives steepness 1; tone 1 gives 10^1.1, about 12.6.
  tanhSteepness = std::pow(std::pow(10.0, 2.0 * tone - 1.0), 1.1);
  tolerance = 1e-8;
  for (std::size_t i = 0; i < advanced.size(); ++i) advanced[i] = advanced_pct[i] / 100.0;
  inverseTanhK = 1.0 / std::tanh(tanhSteepness);
  // Tone 1 gives pi/2, so sin(u*pi/2) reaches exactly 1 at u = 1; the max keeps the angle at least
  // pi/200.
  sinAngle = std::max(1.0, 100.0 * tone) / 200.0 * dspmath::kPi;
  inverseSinAngle = 1.0 / std::sin(sinAngle);
  expExponent = std::pow(10.0, tone);
}

double ClipCurve::Shape(int side, double u, double au) const {
  switch (curveType) {
    case kCurveSin: return std::clamp(std::sin(u * sinAngle) * inverseSinAngle, -1.0, 1.0);
    case kCurveExp: return Sign(u) * (1.0 - std::pow(1.0 - au, expExponent));
    case kCurveClipPro: return Sign(u) * SolveBezierCurve(au, tone, tolerance);
    default: {
      // The negative side reads advanced[4..7].
      const std::size_t o = side == 0 ? 0 : 4;
      return Sign(u) *
             SolveBezierCurveAdv(au, tone, advanced[o], advanced[o + 1], advanced[o + 2], advanced[o + 3], tolerance);
    }
  }
}

} // namespace ferrolith

#pragma once
// One second-order section (direct form I) with the cookbook low-pass, high-pass and all-pass
// designs.
// A tiny constant enters input and output so that decaying states never turn denormal; a
// cleared section (all zero) therefore outputs that constant.

#include <cstdint>

namespace ferrolith {

enum BiquadType : int32_t { kBiquadHighPass = 1, kBiquadLowPass = 2, kBiquadAllPass = 3 };

struct Biquad {
  static constexpr double kAntiDenormal = 1e-24;
  // Designs stay this far below the Nyquist frequency: at or above it the bilinear design has its
  // poles outside the unit circle.
  static constexpr double kMaxFrequencyFraction = 0.49;

  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  double a0 = 0.0, a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0;
  int32_t type = 0;

  void Clear() { *this = Biquad{}; }
};

// Computes the coefficients (normalised by a0) for type at frequency_Hz with quality q; gain_dB
// is unused by these types. The state is left alone, so a running filter can be redesigned.
// Frequencies are clamped to 0 .. kMaxFrequencyFraction x rate.
void DesignBiquad(Biquad& section, int32_t type, double frequency_Hz, double gain_dB, double q, double rate_Hz);

inline double ProcessBiquad(Biquad& s, double x) {
  const double in = x + Biquad::kAntiDenormal;
  const double y = s.b0 * in + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2 + Biquad::kAntiDenormal;
  s.x2 = s.x1;
  s.x1 = in;
  s.y2 = s.y1;
  s.y1 = y;
  return y;
}

} // namespace ferrolith

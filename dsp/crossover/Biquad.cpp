/*
 * Designs a cookbook low-pass, high-pass or all-pass section from the frequency, q and rate,
 * normalising every coefficient by a0.
 */
#include "Biquad.h"

#include <algorithm>
#include <cmath>

namespace ferrolith {

void DesignBiquad(Biquad& section, int32_t type, double frequency_Hz, double /*gain_dB*/, double q, double rate_Hz) {
  section.type = type;
  section.a0 = 1.0;
  section.a1 = section.a2 = section.b0 = section.b1 = section.b2 = 0.0;
  // A zero, negative or NaN rate or q keeps the section that passes nothing: all b are 0 and a0 is
  // 1.
  if (!(rate_Hz > 0.0) || !(q > 0.0)) return;
  // For example, 30000 Hz at a rate of 48000 is clamped to 0.49 × 48000 = 23520 Hz.
  const double f =
      std::isnan(frequency_Hz) ? 0.0 : std::clamp(frequency_Hz, 0.0, Biquad::kMaxFrequencyFraction * rate_Hz);
  const double w = 2.0 * 3.14159265358979323846 * f / rate_Hz;
  const double alpha = std::sin(w) / (2.0 * q);
  const double c = std::cos(w);
  const double a0 = 1.0 + alpha;
  double b0 = 0.0, b1 = 0.0, b2 = 0.0;
  if (type == kBiquadHighPass) {
    b0 = (1.0 + c) / 2.0;
    b1 = -(1.0 + c);
    b2 = b0;
  } else if (type == kBiquadLowPass) {
    b0 = (1.0 - c) / 2.0;
    b1 = 1.0 - c;
    b2 = b0;
  } else if (type == kBiquadAllPass) {
    b0 = 1.0 - alpha;
    b1 = -2.0 * c;
    b2 = 1.0 + alpha;
  } else {
    // An unknown type also keeps the zeroed coefficients, though the type is already stored.
    return;
  }
  if (a0 == 0.0) return;
  section.a1 = -2.0 * c / a0;
  section.a2 = (1.0 - alpha) / a0;
  section.b0 = b0 / a0;
  section.b1 = b1 / a0;
  section.b2 = b2 / a0;
}

} // namespace ferrolith

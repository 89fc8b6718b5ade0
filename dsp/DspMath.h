#pragma once
// Level conversions and sample guards shared by the processing classes.

#include <cmath>

namespace dspmath {

constexpr double kSilenceDb = -144.0;
constexpr double kPi = 3.14159265358979323846;

inline double DbToAmp(double dB) { return std::pow(10.0, dB / 20.0); }

// Release coefficient for a fall of 20 dB in the given time.
inline double ReleaseCoefficient(double seconds, double rate) {
  return std::pow(10.0, -1.0 / (seconds * rate));
}

// Non-finite samples (NaN, +-Inf) are treated as silence, so no recursive state downstream can be
// poisoned by them.
inline double Finite(double x) { return std::isfinite(x) ? x : 0.0; }

} // namespace dspmath

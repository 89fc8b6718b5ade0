#pragma once
// Level conversions and sample guards shared by the processing classes.

#include <emmintrin.h>

#include <cmath>

namespace ferrolith {

namespace dspmath {

constexpr double kSilenceDb = -144.0;
constexpr double kPi = 3.14159265358979323846;

inline double DbToAmp(double dB) { return std::pow(10.0, dB / 20.0); }

// DbToAmp of the decibels last asked for, worked out again only when they change: settings
// taken every block mostly repeat, and the power costs more than the rest of taking them.
class DecibelGain {
public:
  void Follow(double dB) {
    if (dB != mDb) {
      mDb = dB;
      mAmp = DbToAmp(dB);
    }
  }
  double Amp() const { return mAmp; }

private:
  double mDb = 0.0;
  double mAmp = 1.0;
};

// Release coefficient for a fall of 20 dB in the given time.
inline double ReleaseCoefficient(double seconds, double rate) { return std::pow(10.0, -1.0 / (seconds * rate)); }

// std::max(a, b) as one branch-free instruction, with the same result for zeros of either sign
// and NaN: compilers turn std::max into a branch inside some loops, where running maxima then
// cost a mispredicted jump whenever they move.
inline double Max(double a, double b) { return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(b), _mm_set_sd(a))); }

// Non-finite samples (NaN, +-Inf) are treated as silence, so no recursive state downstream can be
// poisoned by them.
inline double Finite(double x) { return std::isfinite(x) ? x : 0.0; }

// tanh within a unit in the last place of the library's, but cheap near zero, where the Tanh
// curve at low tone spends all its time: there the Taylor series to x^17 is already exact in
// double precision (the first term left out is below 3e-18 relative for |x| < 0.125). The series
// in z = x^2 is summed in pairs (Estrin's scheme) so that its steps can run side by side.
// TanhSeries is the series alone, for |x| < kTanhSeriesLimit.
// (A template so that the same steps serve vectors of doubles; always inlined, so that a vector
// wider than the build's own instruction set never crosses a call.)
template <typename T>
[[gnu::always_inline]] inline T TanhSeries(T x) {
  const T z = x * x;
  const T z2 = z * z;
  const T z4 = z2 * z2;
  const T p01 = -1.0 / 3.0 + z * (2.0 / 15.0);
  const T p23 = -17.0 / 315.0 + z * (62.0 / 2835.0);
  const T p45 = -1382.0 / 155925.0 + z * (21844.0 / 6081075.0);
  const T p67 = -929569.0 / 638512875.0 + z * (6404582.0 / 10854718875.0);
  const double p8 = -443861162.0 / 1856156927625.0;
  const T p = (p01 + z2 * p23) + z4 * ((p45 + z2 * p67) + z4 * p8);
  return x + x * (z * p);
}
// The same in place, for vectors wider than the caller's instruction set allows past a call:
// Clang takes passing them by value between functions built for different sets for an ABI
// mismatch, even where the call is inlined.
template <typename T>
[[gnu::always_inline]] inline void ApplyTanhSeries(T& x) {
  x = TanhSeries(x);
}
constexpr double kTanhSeriesLimit = 0.125;

inline double Tanh(double x) { return std::fabs(x) < kTanhSeriesLimit ? TanhSeries(x) : std::tanh(x); }

} // namespace dspmath

} // namespace ferrolith

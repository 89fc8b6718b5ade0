#pragma once
// Half-band low-pass filters for the 2x stages of the resampler: equiripple (Parks-McClellan)
// or maximally flat, whichever meets the filter requirements (pass band, stop band) with fewer taps.
//
// A half-band filter is symmetric about a quarter of its (higher) sample rate: every second tap
// is zero and the centre tap is 1/2, so a 2x stage costs half the multiplications of a general
// FIR, and folding the symmetric taps halves them again. The stages are specified relative to
// the base rate fs of the whole resampler: flat up to kPassbandEdge x fs, and at least
// kStopbandAttenuationDb down wherever an image or alias would land inside that passband.

#include <vector>

namespace resampler {

// Passband edge as a fraction of the base rate: a transition band of 9 % of the base rate,
// centred on the base Nyquist frequency (0.455 fs .. 0.545 fs).
constexpr double kPassbandEdge = 0.455;
// Guaranteed stop-band attenuation; the design aims a little higher so that rounding and the
// cascade of stages never take it below.
constexpr double kStopbandAttenuationDb = 136.0;

struct HalfBandFilter {
  // The non-zero side taps g[i] = h[2i] (i = 0 .. 2T-1), symmetric, already doubled for the gain
  // of two that zero-stuffing needs; folding uses only g[0 .. T-1]. The centre tap is implied.
  std::vector<double> sideTaps;
  int halfLength = 0; // T: number of folded taps; full length 4T - 1, delay 2T - 1 samples
  int Delay() const { return 2 * halfLength - 1; }
};

// The filter of stage s (1 = next to the base rate), running at 2^s fs. Designed once per process
// and cached; the first call must not race another (the resampler is built on one thread).
const HalfBandFilter& HalfBandForStage(int stage);

// Designs the shortest half-band whose stop band from stopbandEdge (fraction of its own rate,
// 0.25 .. 0.5) reaches attenuationDb.
HalfBandFilter DesignHalfBand(double stopbandEdge, double attenuationDb);

// Magnitude of the filter's response (unity passband gain) at f, a fraction of its own rate.
double HalfBandResponse(const HalfBandFilter& filter, double f);

} // namespace resampler

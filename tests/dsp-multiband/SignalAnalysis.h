#pragma once
// Measuring helpers for the filter tests: test signals and the amplitude of one frequency in a
// signal, read through a Kaiser window whose side lobes (below -170 dB) leave room to measure
// attenuations around 140 dB.

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace analysis {

constexpr double kPi = 3.14159265358979323846;

// The largest magnitude of x[from, to).
inline double PeakOf(const std::vector<double>& x, std::size_t from, std::size_t to) {
  double peak = 0.0;
  for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(x[i]));
  return peak;
}

// The longest run of samples quieter than `level`.
inline int LongestQuietRun(const std::vector<double>& x, double level) {
  int longest = 0;
  int run = 0;
  for (double v : x) {
    run = std::fabs(v) < level ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

inline double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 300; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-18) break;
  }
  return sum;
}

inline std::vector<double> KaiserWindow(size_t length, double beta = 22.0) {
  std::vector<double> w(length);
  const double norm = BesselI0(beta);
  for (size_t n = 0; n < length; ++n) {
    const double r = 2.0 * static_cast<double>(n) / static_cast<double>(length - 1) - 1.0;
    w[n] = BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
  }
  return w;
}

// Amplitude of the component at frequency (a fraction of the signal's rate) in x[start ..
// start + window.size()).
inline double Amplitude(const std::vector<double>& x, size_t start, const std::vector<double>& window,
                        double frequency) {
  std::complex<double> sum = 0.0;
  double weight = 0.0;
  const std::complex<double> step = std::polar(1.0, -2.0 * kPi * frequency);
  std::complex<double> rotor = 1.0;
  for (size_t n = 0; n < window.size(); ++n) {
    sum += window[n] * x[start + n] * rotor;
    weight += window[n];
    rotor *= step;
    if ((n & 1023) == 1023) rotor /= std::abs(rotor);
  }
  return 2.0 * std::abs(sum) / weight;
}

// The gain at frequency (a fraction of the signal's rate) of the system whose impulse response
// is h: the magnitude of h's transform there.
inline double Gain(const std::vector<double>& h, double frequency) {
  std::complex<double> sum = 0.0;
  const std::complex<double> step = std::polar(1.0, -2.0 * kPi * frequency);
  std::complex<double> rotor = 1.0;
  for (size_t n = 0; n < h.size(); ++n) {
    sum += h[n] * rotor;
    rotor *= step;
    if ((n & 1023) == 1023) rotor /= std::abs(rotor);
  }
  return std::abs(sum);
}

inline std::vector<double> Sine(size_t length, double frequency, double amplitude = 1.0) {
  std::vector<double> x(length);
  for (size_t n = 0; n < length; ++n) x[n] = amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(n));
  return x;
}

inline double ToDb(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-300)); }

} // namespace analysis

#include "HalfBandDesign.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace resampler {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDesignMarginDb = 1.5;
constexpr int kMaxStages = 8;

double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 200; ++k) {
    const double ratio = x / (2.0 * k);
    term *= ratio * ratio;
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

HalfBandFilter KaiserHalfBand(int halfLength, double beta) {
  HalfBandFilter filter;
  filter.halfLength = halfLength;
  filter.sideTaps.resize(static_cast<size_t>(2 * halfLength));
  const int length = 4 * halfLength - 1;
  const int centre = 2 * halfLength - 1;
  const double i0Beta = BesselI0(beta);
  double sum = 0.0;
  for (int i = 0; i < halfLength; ++i) {
    const int n = 2 * i;
    const int k = n - centre; // odd, negative
    const double ideal = std::sin(kPi * k / 2.0) / (kPi * k);
    const double r = 2.0 * n / (length - 1) - 1.0;
    const double window = BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0Beta;
    filter.sideTaps[static_cast<size_t>(i)] = 2.0 * ideal * window;
    sum += filter.sideTaps[static_cast<size_t>(i)];
  }
  // Exact unity gain at DC: the folded taps sum to 1/2 (the other half is the centre tap).
  const double scale = 0.5 / sum;
  for (int i = 0; i < halfLength; ++i) {
    auto& tap = filter.sideTaps[static_cast<size_t>(i)];
    tap *= scale;
    filter.sideTaps[static_cast<size_t>(2 * halfLength - 1 - i)] = tap;
  }
  return filter;
}

// The maximally flat half-band of the given length: its side taps are the weights of Lagrange
// interpolation half-way between the middle two of 2T equally spaced samples. All its zeros sit
// at the Nyquist frequency, which suits the later stages, whose stop bands are narrow bands
// around their Nyquist frequency, far better than a windowed design.
HalfBandFilter LagrangeHalfBand(int halfLength) {
  HalfBandFilter filter;
  filter.halfLength = halfLength;
  const int points = 2 * halfLength;
  filter.sideTaps.resize(static_cast<size_t>(points));
  for (int j = 0; j < points; ++j) {
    const double xj = j - halfLength + 0.5;
    double w = 1.0;
    for (int m = 0; m < points; ++m) {
      if (m == j) continue;
      const double xm = m - halfLength + 0.5;
      w *= (0.0 - xm) / (xj - xm);
    }
    filter.sideTaps[static_cast<size_t>(j)] = w;
  }
  return filter;
}

double StopbandAttenuationDb(const HalfBandFilter& filter, double stopbandEdge) {
  const int points = std::max(2048, 12 * 4 * filter.halfLength);
  double worst = 0.0;
  for (int p = 0; p <= points; ++p) {
    const double f = stopbandEdge + (0.5 - stopbandEdge) * p / points;
    worst = std::max(worst, HalfBandResponse(filter, f));
  }
  return worst > 0.0 ? -20.0 * std::log10(worst) : 400.0;
}

} // namespace

double HalfBandResponse(const HalfBandFilter& filter, double f) {
  // Sum over odd multiples m of the angle, innermost tap first; cos(m x) by the Chebyshev
  // recurrence cos((m + 2) x) = 2 cos(2x) cos(m x) - cos((m - 2) x) instead of a cosine per tap.
  const int t = filter.halfLength;
  const double x = 2.0 * kPi * f;
  const double twoCos2x = 2.0 * std::cos(2.0 * x);
  double previous = std::cos(x); // cos(-x)
  double current = previous;     // cos(x)
  double h = 0.5;
  for (int i = t - 1; i >= 0; --i) {
    h += filter.sideTaps[static_cast<size_t>(i)] * current;
    const double next = twoCos2x * current - previous;
    previous = current;
    current = next;
  }
  return std::fabs(h);
}

HalfBandFilter DesignHalfBand(double stopbandEdge, double attenuationDb) {
  const double target = attenuationDb + kDesignMarginDb;
  const double transition = 2.0 * stopbandEdge - 0.5; // width around the quarter rate
  const double betaEstimate = 0.1102 * (target - 8.7);
  const int lengthEstimate = static_cast<int>((target - 7.95) / (14.36 * transition)) + 1;
  const int start = std::max(2, (lengthEstimate + 1) / 4 - 6);
  for (int halfLength = 2;; ++halfLength) {
    HalfBandFilter flat = LagrangeHalfBand(halfLength);
    if (StopbandAttenuationDb(flat, stopbandEdge) >= target) return flat;
    if (halfLength < start) continue;
    // For a fixed length the attenuation at the edge rises and then falls with beta (deeper
    // side lobes against a wider main lobe): a golden-section search finds the best beta.
    const auto attenuation = [&](double beta) {
      return StopbandAttenuationDb(KaiserHalfBand(halfLength, beta), stopbandEdge);
    };
    double low = betaEstimate - 4.0;
    double high = betaEstimate + 4.0;
    const double ratio = 0.6180339887498949;
    double a = high - ratio * (high - low);
    double b = low + ratio * (high - low);
    double dbA = attenuation(a);
    double dbB = attenuation(b);
    for (int iteration = 0; iteration < 28; ++iteration) {
      if (dbA < dbB) {
        low = a;
        a = b;
        dbA = dbB;
        b = low + ratio * (high - low);
        dbB = attenuation(b);
      } else {
        high = b;
        b = a;
        dbB = dbA;
        a = high - ratio * (high - low);
        dbA = attenuation(a);
      }
    }
    if (std::max(dbA, dbB) >= target) return KaiserHalfBand(halfLength, dbA > dbB ? a : b);
  }
}

const HalfBandFilter& HalfBandForStage(int stage) {
  static const std::array<HalfBandFilter, kMaxStages> filters = [] {
    std::array<HalfBandFilter, kMaxStages> designed;
    for (int s = 1; s <= kMaxStages; ++s) {
      // Stage s runs at 2^s fs; anything it must remove lies above 2^(s-1) fs - passband edge.
      const double stopbandEdge = 0.5 - kPassbandEdge / std::ldexp(1.0, s);
      designed[static_cast<size_t>(s - 1)] = DesignHalfBand(stopbandEdge, kStopbandAttenuationDb);
    }
    return designed;
  }();
  return filters[static_cast<size_t>(std::clamp(stage, 1, kMaxStages) - 1)];
}

} // namespace resampler

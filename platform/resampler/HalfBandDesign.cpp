#include "HalfBandDesign.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace resampler {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDesignMarginDb = 0.5;
constexpr int kMaxStages = 8;

// The maximally flat half-band of the given length: its side taps are the weights of Lagrange
// interpolation half-way between the middle two of 2T equally spaced samples. All its zeros sit
// at the Nyquist frequency, which suits the later stages, whose stop bands are narrow bands
// around their Nyquist frequency.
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

// The equiripple half-band (Parks-McClellan, by the Remez exchange). The side taps form an
// even-length symmetric filter G with H(w) = (1 + G(2w)) / 2, so only G's single passband
// [0, 2 x passbandEdge] needs designing: G = cos(w/2) P(cos w) with P a polynomial of degree
// T - 1, the weighted error 1 - G alternating at T + 1 points. Returns nothing when the exchange
// does not settle.
std::optional<HalfBandFilter> EquirippleHalfBand(int halfLength, double passbandEdge) {
  const int t = halfLength;
  const int r = t + 1;
  const double wp = 2.0 * kPi * 2.0 * passbandEdge;
  const int gridSize = 32 * t + 64;
  std::vector<double> x(static_cast<size_t>(gridSize)), weight(x.size()), desired(x.size()), error(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double w = wp * static_cast<double>(i) / (gridSize - 1);
    x[i] = std::cos(w);
    weight[i] = std::cos(w / 2.0);
    desired[i] = 1.0 / weight[i];
  }
  // Start from Chebyshev points in x = cos w, close to where the final ripples lie.
  std::vector<int> extremal(static_cast<size_t>(r));
  const double xLow = std::cos(wp), middle = 0.5 * (1.0 + xLow), half = 0.5 * (1.0 - xLow);
  for (int i = 0; i < r; ++i) {
    const double xi = middle + half * std::cos(kPi * i / (r - 1));
    extremal[static_cast<size_t>(i)] =
        static_cast<int>(std::lround(std::acos(std::clamp(xi, -1.0, 1.0)) / wp * (gridSize - 1)));
  }
  std::vector<double> bary(static_cast<size_t>(r)), value(static_cast<size_t>(r)), xe(static_cast<size_t>(r));
  const auto sign = [](int i) { return i % 2 == 0 ? 1.0 : -1.0; };
  const auto baryWeights = [&](int count) {
    for (int i = 0; i < count; ++i) {
      double p = 1.0;
      for (int j = 0; j < count; ++j)
        if (j != i) p *= 2.0 * (xe[static_cast<size_t>(i)] - xe[static_cast<size_t>(j)]);
      bary[static_cast<size_t>(i)] = 1.0 / p;
    }
  };
  // P by barycentric interpolation through its values at the first T extremal points.
  const auto polynomial = [&](double xv) {
    double num = 0.0, den = 0.0;
    for (int i = 0; i < t; ++i) {
      const double d = xv - xe[static_cast<size_t>(i)];
      if (std::fabs(d) < 1e-15) return value[static_cast<size_t>(i)];
      const double q = bary[static_cast<size_t>(i)] / d;
      num += q * value[static_cast<size_t>(i)];
      den += q;
    }
    return num / den;
  };
  bool settled = false;
  for (int iteration = 0; iteration < 100 && !settled; ++iteration) {
    for (int i = 0; i < r; ++i) xe[static_cast<size_t>(i)] = x[static_cast<size_t>(extremal[static_cast<size_t>(i)])];
    baryWeights(r);
    double num = 0.0, den = 0.0;
    for (int i = 0; i < r; ++i) {
      const size_t g = static_cast<size_t>(extremal[static_cast<size_t>(i)]);
      num += bary[static_cast<size_t>(i)] * desired[g];
      den += sign(i) * bary[static_cast<size_t>(i)] / weight[g];
    }
    const double delta = num / den;
    baryWeights(t);
    for (int i = 0; i < t; ++i) {
      const size_t g = static_cast<size_t>(extremal[static_cast<size_t>(i)]);
      value[static_cast<size_t>(i)] = desired[g] - sign(i) * delta / weight[g];
    }
    for (size_t i = 0; i < x.size(); ++i) error[i] = weight[i] * (desired[i] - polynomial(x[i]));
    // New extremal set: the band edges and every local extremum, neighbours of one sign merged
    // into the largest, then the smaller end dropped until T + 1 remain.
    std::vector<int> next;
    for (int i = 0; i < gridSize; ++i) {
      const size_t k = static_cast<size_t>(i);
      const bool edge = i == 0 || i == gridSize - 1;
      const bool peak = !edge && (error[k] > 0.0 ? error[k] >= error[k - 1] && error[k] >= error[k + 1]
                                                 : error[k] <= error[k - 1] && error[k] <= error[k + 1]);
      if (!edge && !peak) continue;
      if (!next.empty() && (error[k] > 0.0) == (error[static_cast<size_t>(next.back())] > 0.0)) {
        if (std::fabs(error[k]) > std::fabs(error[static_cast<size_t>(next.back())])) next.back() = i;
      } else {
        next.push_back(i);
      }
    }
    while (static_cast<int>(next.size()) > r) {
      if (std::fabs(error[static_cast<size_t>(next.front())]) < std::fabs(error[static_cast<size_t>(next.back())]))
        next.erase(next.begin());
      else next.pop_back();
    }
    if (static_cast<int>(next.size()) < r) return std::nullopt;
    double largest = 0.0;
    for (int i : next) largest = std::max(largest, std::fabs(error[static_cast<size_t>(i)]));
    settled = next == extremal || largest - std::fabs(delta) < 1e-6 * std::fabs(delta);
    extremal = next;
  }
  if (!settled) return std::nullopt;
  // G's taps by frequency sampling its amplitude at the 2T points of its length.
  const int length = 2 * t;
  std::vector<double> amplitude(static_cast<size_t>(t));
  for (int k = 0; k < t; ++k) {
    const double wk = 2.0 * kPi * k / length;
    amplitude[static_cast<size_t>(k)] = std::cos(wk / 2.0) * polynomial(std::cos(wk));
  }
  HalfBandFilter filter;
  filter.halfLength = t;
  filter.sideTaps.resize(static_cast<size_t>(length));
  for (int n = 0; n < length; ++n) {
    double sum = amplitude[0];
    for (int k = 1; k < t; ++k)
      sum += 2.0 * amplitude[static_cast<size_t>(k)] * std::cos(2.0 * kPi * k * (n - (length - 1) / 2.0) / length);
    filter.sideTaps[static_cast<size_t>(n)] = sum / length;
  }
  // No rescaling to an exact DC gain: the gain error is one ripple, and moving it would unbalance
  // the ripples of pass and stop band, which the half-band symmetry ties together.
  return filter;
}

double StopbandAttenuationDb(const HalfBandFilter& filter, double stopbandEdge) {
  const int points = std::max(4096, 64 * filter.halfLength);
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
  // The equiripple design is only tried from a little below the usual length estimate for it.
  const double transition = 2.0 * stopbandEdge - 0.5;
  const int estimate = static_cast<int>((target - 13.0) / (14.6 * transition) / 4.0);
  for (int halfLength = 2;; ++halfLength) {
    HalfBandFilter flat = LagrangeHalfBand(halfLength);
    if (StopbandAttenuationDb(flat, stopbandEdge) >= target) return flat;
    if (halfLength < estimate - 4) continue;
    const auto equiripple = EquirippleHalfBand(halfLength, 0.5 - stopbandEdge);
    if (equiripple && StopbandAttenuationDb(*equiripple, stopbandEdge) >= target) return *equiripple;
  }
}

const HalfBandFilter& HalfBandForStage(int stage) {
  // Made once and never destroyed: resamplers fold these taps on audio threads that may still
  // run while the process's exit handlers destroy its static objects.
  static const std::array<HalfBandFilter, kMaxStages>& filters = *[] {
    auto* designed = new std::array<HalfBandFilter, kMaxStages>;
    for (int s = 1; s <= kMaxStages; ++s) {
      // Stage s runs at 2^s fs; anything it must remove lies above 2^(s-1) fs - passband edge.
      const double stopbandEdge = 0.5 - kPassbandEdge / std::ldexp(1.0, s);
      (*designed)[static_cast<size_t>(s - 1)] = DesignHalfBand(stopbandEdge, kStopbandAttenuationDb);
    }
    return designed;
  }();
  return filters[static_cast<size_t>(std::clamp(stage, 1, kMaxStages) - 1)];
}

} // namespace resampler

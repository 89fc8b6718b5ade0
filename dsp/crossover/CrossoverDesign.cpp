/*
 * Computes Butterworth pole-pair qualities from a table built once on first use, and designs from
 * them the biquad sections of Linkwitz-Riley crossovers and their matching all-passes. Both design
 * functions write all eight pairs whatever the order.
 */
#include "CrossoverDesign.h"

#include <array>
#include <cmath>

namespace ferrolith {

namespace {

constexpr double kHalfSqrt2 = 0.7071067811865476;

// Q_k = 1 / (2 cos((2k - 1) pi / (2N))) for N = 2(n + 1), in increasing order.
const std::array<std::array<double, 8>, 8>& QTable() {
  static const std::array<std::array<double, 8>, 8> table = [] {
    std::array<std::array<double, 8>, 8> t{};
    for (int n = 0; n < 8; ++n) {
      const int order = 2 * (n + 1);
      // Example: n = 1 (order 4) gives k = 1: 1 / (2 cos(pi/8)) ≈ 0.541 and k = 2: 1 / (2
      // cos(3pi/8)) ≈ 1.307, while n = 0 gives 0.707 for its single pair.
      for (int k = 1; k <= 8; ++k)
        t[static_cast<size_t>(n)][static_cast<size_t>(k - 1)] =
            k <= order / 2 ? 1.0 / (2.0 * std::cos((2 * k - 1) * 3.14159265358979323846 / (2.0 * order))) : kHalfSqrt2;
    }
    return t;
  }();
  return table;
}

} // namespace

double ButterworthPairQ(int orderIndex, int pair) {
  if (orderIndex < 0 || orderIndex > 7 || pair < 1 || pair > 8) return kHalfSqrt2;
  // The cosines come out in decreasing order, so the qualities rise with k as wanted.
  return QTable()[static_cast<size_t>(orderIndex)][static_cast<size_t>(pair - 1)];
}

void DesignCrossoverFilter(BiquadCascade& cascade, int32_t type, int orderIndex, double frequency_Hz, double rate_Hz) {
  for (int k = 1; k <= 8; ++k) {
    const double q = ButterworthPairQ(orderIndex, k);
    // The two sections of a pair repeat the same design, which squares pair k's response; the gain
    // argument is always 0.
    DesignBiquad(cascade.sections[static_cast<size_t>(2 * k - 2)], type, frequency_Hz, 0.0, q, rate_Hz);
    DesignBiquad(cascade.sections[static_cast<size_t>(2 * k - 1)], type, frequency_Hz, 0.0, q, rate_Hz);
  }
}

void DesignCrossoverAllPass(BiquadCascade& cascade, int orderIndex, double frequency_Hz, double rate_Hz) {
  for (int k = 1; k <= 8; ++k)
    DesignBiquad(cascade.sections[static_cast<size_t>(k - 1)], kBiquadAllPass, frequency_Hz, 0.0,
                 ButterworthPairQ(orderIndex, k), rate_Hz);
}

} // namespace ferrolith

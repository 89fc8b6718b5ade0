// The gated integrated loudness counts exactly the blocks whose loudness reaches the relative
// gate, however it finds them; their sum, taken in partial sums side by side, may differ from
// one running sum in its last bits only.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "LoudnessMeter.h"
#include "VectorPathParam.h"

using namespace ferrolith;

namespace {

// The integrated loudness over the stored blocks, by the plain definition.
double PlainIntegratedLoudness(const std::vector<double>& blocks) {
  double energy = 0.0;
  for (double q : blocks) energy += q;
  const double threshold = LoudnessOfPower(energy / static_cast<double>(blocks.size())) - 10.0;
  double sum = 0.0;
  int passed = 0;
  for (double q : blocks) {
    if (LoudnessOfPower(q) >= threshold) {
      sum += q;
      ++passed;
    }
  }
  return passed > 0 ? LoudnessOfPower(sum / passed) : -144.0;
}

class LoudnessGate : public VectorPathTest {};

INSTANTIATE_TEST_SUITE_P(Paths, LoudnessGate, testing::ValuesIn(kAllVectorPaths), VectorPathName);

// On every vector path, beside the portable one.
TEST_P(LoudnessGate, CountsExactlyTheBlocksAtOrAboveTheRelativeGate) {
  IntegratedGate gate, portable;
  gate.blocks.assign(IntegratedGate::kCapacity, 0.0);
  portable.blocks.assign(IntegratedGate::kCapacity, 0.0);
  std::vector<double> stored;
  uint32_t seed = 99u;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // Mean squares from -60 to 0 LUFS, with every 7th block placed at the present relative
    // gate's power, where the logarithm decides.
    double q = std::pow(10.0, -6.0 * static_cast<double>(seed >> 8) / 16777216.0);
    if (i % 7 == 3 && i > 0) {
      const double threshold = gate.absoluteGatedLoudness - 10.0;
      q = std::exp((threshold + 0.691) / 4.342944819);
      if (i % 2 == 0) q = std::nextafter(q, 1.0);
    }
    UpdateIntegratedLoudness(GetParam(), gate, q);
    UpdateIntegratedLoudness(VectorPath::kPortable, portable, q);
    if (LoudnessOfPower(q) >= -70.0) stored.push_back(q);
    // 1e-11 LU is a relative 2.3e-12 on the mean square; one block counted wrongly moves it by
    // orders of magnitude more.
    if (i % 250 == 249 || i % 250 == 6) {
      ASSERT_NEAR(gate.integratedLoudness, PlainIntegratedLoudness(stored), 1e-11) << i;
      ASSERT_NEAR(gate.integratedLoudness, portable.integratedLoudness, 1e-11) << i;
    }
  }
}

} // namespace

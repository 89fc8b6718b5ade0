// The gated integrated loudness counts exactly the blocks whose loudness reaches the relative
// gate, however it finds them; their sum, taken bin by bin, may differ from one running sum in
// its last bits only.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>

#include "LoudnessGateBins.h"
#include "LoudnessMeter.h"

using namespace ferrolith;

namespace {

// The integrated loudness over the stored blocks, by the plain definition.
double PlainIntegratedLoudness(const std::deque<double>& blocks) {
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

struct Spread {
  const char* name;
  double fromDb;  // mean squares from this many dB below full scale
  double rangeDb; // over this range
};

class LoudnessGate : public ::testing::TestWithParam<Spread> {};

// Past the hour the ring holds, so that the oldest blocks leave as new ones enter, with every 7th
// block placed at the present relative gate's power (or the next double above), where the
// logarithm decides, and the spreads a steady tone and a wide mix give.
TEST_P(LoudnessGate, CountsExactlyTheBlocksAtOrAboveTheRelativeGate) {
  const Spread spread = GetParam();
  IntegratedGate gate;
  AllocateIntegratedGate(gate);
  std::deque<double> stored;
  uint32_t seed = 99u;
  constexpr int kBlocks = IntegratedGate::kCapacity + 4000;
  for (int i = 0; i < kBlocks; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double dB = spread.fromDb + spread.rangeDb * static_cast<double>(seed >> 8) / 16777216.0;
    double q = std::pow(10.0, -dB / 10.0);
    if (i % 7 == 3 && i > 0) {
      const double threshold = gate.absoluteGatedLoudness - 10.0;
      q = std::exp((threshold + 0.691) / 4.342944819);
      if (i % 2 == 0) q = std::nextafter(q, 1.0);
    }
    UpdateIntegratedLoudness(gate, q);
    if (LoudnessOfPower(q) >= -70.0) {
      stored.push_back(q);
      if (stored.size() > static_cast<std::size_t>(IntegratedGate::kCapacity)) stored.pop_front();
    }
    // 1e-11 LU is a relative 2.3e-12 on the mean square; one block counted wrongly moves it by
    // orders of magnitude more.
    if (i % 2500 == 2499 || i % 2500 == 6 || i == kBlocks - 1) {
      ASSERT_NEAR(gate.integratedLoudness, PlainIntegratedLoudness(stored), 1e-11) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Spreads, LoudnessGate,
                         ::testing::Values(Spread{"Mix", 0.0, 60.0}, Spread{"SteadyTone", 20.0, 0.01},
                                           Spread{"Quiet", 55.0, 20.0}),
                         [](const ::testing::TestParamInfo<Spread>& spreadInfo) {
                           return std::string(spreadInfo.param.name);
                         });

// Bins never fall as the mean square rises, end bins included.
TEST(GateBins, BinsRiseWithTheMeanSquare) {
  const double values[] = {0.0,
                           1e-30,
                           std::ldexp(1.0, -24),
                           1e-7,
                           0.001,
                           0.5,
                           1.0,
                           2.0,
                           1e12,
                           1e300,
                           std::numeric_limits<double>::infinity()};
  int32_t previous = 0;
  for (double q : values) {
    const int32_t bin = GateBins::BinOf(q);
    EXPECT_GE(bin, previous) << q;
    EXPECT_GE(bin, 0);
    EXPECT_LT(bin, GateBins::kBins);
    previous = bin;
  }
  EXPECT_EQ(GateBins::BinOf(1.0), GateBins::BinOf(std::nextafter(1.0, 2.0)));
  EXPECT_EQ(GateBins::BinOf(1.0) + GateBins::kBinsPerGroup, GateBins::BinOf(2.0));
}

} // namespace

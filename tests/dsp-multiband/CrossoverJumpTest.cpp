// A crossover jumping across its whole range while full-scale audio runs through the split, in
// the IIR bank and in the linear-phase crossover: no band rises beyond what the steady split of
// such a signal reaches. Before the IIR bank faded between designs, the running state under the
// new coefficients rang at tens to hundreds of times the input peak.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CrossoverBank.h"
#include "LinearPhaseCrossover.h"

using namespace ferrolith;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLowest_Hz = 10.0; // the ends of the crossover frequencies' range
constexpr double kHighest_Hz = 20000.0;
constexpr double kOther_Hz = 1000.0; // where the crossover that stays put sits
// A band of a steady split of a signal peaking at 1 stays below this (Linkwitz-Riley bands
// overshoot a little); a jump must not take it further.
constexpr double kBandBound = 1.5;

// Low and high tones, hiss and clicks, both channels different, peaking at exactly 1.
std::array<std::vector<double>, 2> FullScale(int frames, double rate) {
  std::array<std::vector<double>, 2> s;
  std::minstd_rand noise(5);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  for (int c = 0; c < 2; ++c) {
    std::vector<double>& channel = s[static_cast<size_t>(c)];
    channel.resize(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
      const double t = i / rate;
      channel[static_cast<size_t>(i)] = 0.45 * std::sin(2.0 * kPi * (55.0 + 20.0 * c) * t) +
                                        0.3 * std::sin(2.0 * kPi * (9000.0 - 1500.0 * c) * t) + 0.2 * uniform(noise) +
                                        (i % 997 == 0 ? 0.5 : 0.0);
    }
    double peak = 0.0;
    for (double v : channel) peak = std::max(peak, std::fabs(v));
    for (double& v : channel) v /= peak;
  }
  return s;
}

struct Jump {
  int crossover; // 1 or 2
  double from_Hz;
  double to_Hz;
  int slope;
};

std::string Name(const Jump& j) {
  return "crossover" + std::to_string(j.crossover) + (j.from_Hz < j.to_Hz ? "_up" : "_down") + "_slope" +
         std::to_string(j.slope);
}

std::array<double, 2> Frequencies(const Jump& j, double crossover_Hz) {
  return j.crossover == 1 ? std::array<double, 2>{crossover_Hz, kOther_Hz}
                          : std::array<double, 2>{kOther_Hz, crossover_Hz};
}

std::vector<Jump> AllJumps() {
  std::vector<Jump> jumps;
  for (int crossover : {1, 2})
    for (int slope : {0, 1}) {
      jumps.push_back({crossover, kLowest_Hz, kHighest_Hz, slope});
      jumps.push_back({crossover, kHighest_Hz, kLowest_Hz, slope});
    }
  return jumps;
}

class CrossoverJumpTest : public ::testing::TestWithParam<Jump> {};

// Through the stereo runs, as the three-band chain does, at 1x and at 8x.
TEST_P(CrossoverJumpTest, IirBandsStayWithinTheBound) {
  const Jump& jump = GetParam();
  for (double rate : {48000.0, 384000.0}) {
    const int frames = static_cast<int>(0.6 * rate);
    const int jumpAt = frames / 3 + 17;
    const auto in = FullScale(frames, rate);
    std::array<CrossoverBank, 2> banks;
    for (CrossoverBank& bank : banks) {
      ResetCrossoverBank(bank);
      const auto f = Frequencies(jump, jump.from_Hz);
      SetupCrossoverBank(bank, jump.slope, f[0], f[1], rate);
    }
    constexpr int kRun = 64;
    std::array<std::array<double, kRun>, 6> bands;
    const auto room = std::make_unique<CrossoverRunRoom>();
    double peak = 0.0;
    for (int start = 0; start < frames; start += kRun) {
      if (start == jumpAt / kRun * kRun) {
        const auto f = Frequencies(jump, jump.to_Hz);
        for (CrossoverBank& bank : banks) SetupCrossoverBank(bank, jump.slope, f[0], f[1], rate);
      }
      const int count = std::min(kRun, frames - start);
      SplitStereoRun(banks[0], banks[1], jump.slope, in[0].data() + start, in[1].data() + start, count,
                     {bands[0].data(), bands[1].data(), bands[2].data(), bands[3].data(), bands[4].data(),
                      bands[5].data()},
                     *room);
      for (const auto& band : bands)
        for (int i = 0; i < count; ++i) peak = std::max(peak, std::fabs(band[static_cast<size_t>(i)]));
    }
    EXPECT_LT(peak, kBandBound) << "rate " << rate;
  }
}

// The linear-phase crossover takes new kernels between blocks while its stream goes on.
TEST_P(CrossoverJumpTest, LinearPhaseBandsStayWithinTheBound) {
  const Jump& jump = GetParam();
  constexpr double kRate = 48000.0;
  constexpr int kBlock = 256;
  const int frames = static_cast<int>(0.6 * kRate);
  const auto in = FullScale(frames, kRate);
  LinearPhaseCrossover crossover;
  crossover.Prepare(kRate, 1, kBlock);
  const auto from = Frequencies(jump, jump.from_Hz);
  crossover.Build(jump.slope, from[0], from[1]);
  double peak = 0.0;
  for (int start = 0; start + kBlock <= frames; start += kBlock) {
    if (start == frames / 3 / kBlock * kBlock) {
      const auto to = Frequencies(jump, jump.to_Hz);
      crossover.Build(jump.slope, to[0], to[1]);
    }
    crossover.Split(in[0].data() + start, in[1].data() + start, kBlock);
    for (int32_t channel = 0; channel < LinearPhaseCrossover::kChannels; ++channel)
      for (int i = 0; i < kBlock; ++i) peak = std::max(peak, std::fabs(crossover.BandOutput(channel)[i]));
  }
  EXPECT_LT(peak, kBandBound);
}

INSTANTIATE_TEST_SUITE_P(AcrossTheRange, CrossoverJumpTest, ::testing::ValuesIn(AllJumps()),
                         [](const auto& test) { return Name(test.param); });

} // namespace

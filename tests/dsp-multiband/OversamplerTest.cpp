/*
 * Checks that the oversampler reports the delay its audio really has, that switching factors
 * leaves no old audio behind and allocates nothing, that repeating an identical setup keeps its
 * buffers, and how many bytes it reports. ProcessBlock drives the calls in their required order:
 * up-sample both channels, hand each channel's up-sampled samples to its down-sampling input, then
 * down-sample.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "AllocationCounter.h"
#include "Oversampler.h"

using namespace ferrolith;

namespace {

constexpr double kPi = 3.14159265358979323846;

// One host block through the oversampler as the block processing uses it (the chains in between
// copy through); a block that comes back short is played as silence.
void ProcessBlock(Oversampler& os, const double* in, double* out, int frames) {
  int count = 0;
  // Every channel gets the same input, so the count kept from the last channel serves for both.
  for (int c = 0; c < 2; ++c) count = os.UpSample(c, in, frames);
  int down = 0;
  for (int c = 0; c < 2; ++c) {
    // A plain copy stands in for the processing that would run at the raised rate.
    std::copy(os.UpSampledBlock(c), os.UpSampledBlock(c) + count, os.DownSampleInput(c));
    down = os.DownSample(c, count);
  }
  // Only the last channel's output and count are checked; both channels carry identical samples.
  if (down == frames) std::copy(os.DownSampledBlock(1), os.DownSampledBlock(1) + frames, out);
  else std::fill(out, out + frames, 0.0);
}

std::vector<double> TestSignal(size_t length, double rate) {
  std::vector<double> x(length);
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / rate;
    // Three tones, all below half of the 44.1 kHz rate, so the round trip should pass each one
    // unchanged.
    x[i] = 0.5 * std::sin(2.0 * kPi * 440.0 * t) + 0.3 * std::sin(2.0 * kPi * 7919.0 * t) +
           0.1 * std::sin(2.0 * kPi * 17000.0 * t);
  }
  return x;
}

// The reported latency is the true delay of a whole stream at every factor and rate.
TEST(OversamplerTest, LatencyEqualsTheImpulseDelayAtEveryFactor) {
  for (double rate : {44100.0, 96000.0}) {
    Oversampler os;
    os.SetupOversampler(256, 100, 2, 2, rate);
    for (int factor = 1; factor <= 256; factor *= 2) {
      os.SelectOversamplerFactor(factor);
      ASSERT_EQ(os.CurrentFactor(), factor);
      const int latency = os.LatencySamples();
      const auto input = TestSignal(3000, rate);
      std::vector<double> output(input.size());
      for (size_t start = 0; start + 100 <= input.size(); start += 100)
        ProcessBlock(os, input.data() + start, output.data() + start, 100);
      double worst = 0.0;
      // Starting at 400 skips the start-up, since latencies reach at most 106. Reading input[t -
      // latency] then stays in range.
      for (size_t t = 400; t + 100 <= input.size(); ++t)
        worst = std::max(worst, std::fabs(output[t] - input[t - static_cast<size_t>(latency)]));
      EXPECT_LT(worst, 1e-5) << "factor " << factor << " rate " << rate;
    }
  }
}

TEST(OversamplerTest, ReportedLatencies) {
  // Indexed by the power of two: factor 1 gives 0, 2 gives 95, and so on up to 256, which gives
  // 106.
  const int expected[] = {0, 95, 102, 104, 105, 105, 106, 106, 106};
  for (int index = 0; index < 9; ++index) EXPECT_EQ(Oversampler::LatencyForFactor(1 << index), expected[index]);
  EXPECT_EQ(Oversampler::LatencyForFactor(3), 0);
}

TEST(OversamplerTest, SwitchingFactorsPlaysNoStaleAudioAndAllocatesNothing) {
  Oversampler os;
  os.SetupOversampler(256, 64, 2, 2, 48000.0);
  const auto loud = TestSignal(64, 48000.0);
  const std::vector<double> silence(64, 0.0);
  std::vector<double> out(64);
  allocations::Scope scope;
  for (int factor : {4, 8, 4, 256, 2, 1, 16}) {
    os.SelectOversamplerFactor(factor);
    for (int b = 0; b < 10; ++b) ProcessBlock(os, loud.data(), out.data(), 64);
    // Doubles the factor, wrapping from 256 back to 2, so each switch changes the factor.
    os.SelectOversamplerFactor(factor * 2 > 256 ? 2 : factor * 2);
    for (int b = 0; b < 10; ++b) {
      ProcessBlock(os, silence.data(), out.data(), 64);
      // Any sample left from the loud blocks would break this exact zero.
      for (double y : out) ASSERT_EQ(y, 0.0) << factor;
    }
  }
  EXPECT_EQ(scope.Made(), 0u);
}

TEST(OversamplerTest, SetupOnlyRebuildsOnChange) {
  Oversampler os;
  os.SetupOversampler(256, 64, 2, 2, 48000.0);
  const double* before = os.UpSampledBlock(0);
  allocations::Scope scope;
  os.SetupOversampler(256, 64, 2, 2, 48000.0);
  EXPECT_EQ(scope.Made(), 0u);
  // The same pointer shows the repeated setup kept its buffers.
  EXPECT_EQ(os.UpSampledBlock(0), before);
  os.SelectOversamplerFactor(3); // not a power of two: the factor-1 chains
  EXPECT_EQ(os.CurrentFactor(), 1);
  EXPECT_EQ(os.LatencySamples(), 0);
}

TEST(OversamplerTest, BytesUsedPerSetting) {
  for (int block : {64, 512, 4096}) {
    Oversampler os;
    os.SetupOversampler(256, block, 2, 2, 48000.0);
    const size_t bytes = os.BytesUsed();
    // For a block of 64 the bound is 4 × 256 × 64 × 8 = 524,288 bytes.
    EXPECT_GT(bytes, static_cast<size_t>(4) * 256 * static_cast<size_t>(block) * sizeof(double));
    std::printf("oversampler, all factors to 256x, block %d: %.1f MB\n", block, static_cast<double>(bytes) / 1e6);
  }
}

} // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "AllocationCounter.h"
#include "ComplexFFT.h"
#include "LinearPhaseCrossover.h"

using namespace ferrolith;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<LinearPhaseCrossover> Prepared(double rate, int32_t factor, int32_t block, int slope = 1,
                                               double f1 = 150.0, double f2 = 3000.0) {
  auto crossover = std::make_unique<LinearPhaseCrossover>();
  crossover->Prepare(rate, factor, block);
  crossover->Build(slope, f1, f2);
  return crossover;
}

TEST(LinearPhaseCrossoverTest, KernelsAreSymmetricAndSumToADelay) {
  for (int slope : {0, 1}) {
    auto x = Prepared(48000.0, 1, 256, slope);
    const int32_t n = x->KernelLength();
    ASSERT_EQ(n, 2048);
    std::vector<double> sum(static_cast<size_t>(n), 0.0);
    for (int32_t band = 0; band < 3; ++band) {
      const double* k = x->Kernel(band);
      for (int32_t i = 1; i < n / 2; ++i) ASSERT_NEAR(k[n / 2 + i], k[n / 2 - i], 1e-12);
      for (int32_t i = 0; i < n; ++i) sum[static_cast<size_t>(i)] += k[i];
    }
    // The magnitudes of the three bands add up to one, so their sum is a pure delay.
    EXPECT_NEAR(sum[static_cast<size_t>(n / 2)], 1.0, 1e-12);
    double rest = 0.0;
    for (int32_t i = 0; i < n; ++i)
      if (i != n / 2) rest = std::max(rest, std::fabs(sum[static_cast<size_t>(i)]));
    EXPECT_LT(rest, 1e-12);
  }
}

double KernelGainDb(const LinearPhaseCrossover& x, int32_t band, double f, double rate) {
  std::complex<double> h = 0.0;
  for (int32_t i = 0; i < x.KernelLength(); ++i) h += x.Kernel(band)[i] * std::polar(1.0, -2.0 * kPi * f * i / rate);
  return 20.0 * std::log10(std::abs(h));
}

// Each band keeps the Linkwitz-Riley magnitude: -6 dB at its crossovers, flat inside, steep
// outside.
TEST(LinearPhaseCrossoverTest, BandMagnitudesFollowTheIirBands) {
  auto x = Prepared(48000.0, 1, 256, 1, 500.0, 5000.0);
  EXPECT_NEAR(KernelGainDb(*x, 0, 500.0, 48000.0), -6.02, 0.3);
  EXPECT_NEAR(KernelGainDb(*x, 1, 500.0, 48000.0), -6.02, 0.3);
  EXPECT_NEAR(KernelGainDb(*x, 2, 5000.0, 48000.0), -6.02, 0.3);
  EXPECT_NEAR(KernelGainDb(*x, 1, 1600.0, 48000.0), 0.0, 0.05);
  EXPECT_NEAR(KernelGainDb(*x, 0, 100.0, 48000.0), 0.0, 0.05);
  EXPECT_LT(KernelGainDb(*x, 0, 4000.0, 48000.0), -60.0);
  EXPECT_LT(KernelGainDb(*x, 2, 500.0, 48000.0), -60.0);
}

TEST(LinearPhaseCrossoverTest, KernelLengthFollowsTheFactorAndTheDelayStaysAt3072) {
  for (int32_t factor : {1, 2, 8}) {
    auto x = Prepared(44100.0, factor, 128);
    EXPECT_EQ(x->KernelLength(), 2048 * factor);
    EXPECT_EQ(x->LatencySamples(), 3072);
  }
}

// Bands summed back: a band-limited signal comes out delayed by 1.5 kernel lengths, and the
// very first block after preparing is already complete.
TEST(LinearPhaseCrossoverTest, SplitOfAToneDelaysBy1Point5KernelLengths) {
  for (int32_t factor : {1, 4}) {
    const double rate = 48000.0 * factor;
    auto x = Prepared(48000.0, factor, 512);
    const int32_t n = x->KernelLength();
    const int32_t delay = n + n / 2;
    const int32_t block = 512 * factor;
    std::vector<double> input(static_cast<size_t>(4 * n + block)), lows, sums;
    for (size_t i = 0; i < input.size(); ++i)
      input[i] = std::sin(2.0 * kPi * 60.0 * static_cast<double>(i) / rate) +
                 0.5 * std::sin(2.0 * kPi * 9000.0 * static_cast<double>(i) / rate);
    for (size_t start = 0; start + static_cast<size_t>(block) <= input.size(); start += static_cast<size_t>(block)) {
      x->Split(input.data() + start, input.data() + start, block);
      for (int32_t i = 0; i < block; ++i)
        sums.push_back(x->BandOutput(0)[i] + x->BandOutput(2)[i] + x->BandOutput(4)[i]);
    }
    // Nothing before the convolver's own delay; the kernels' symmetric ringing starts after it.
    for (size_t t = 0; t < static_cast<size_t>(n); ++t) ASSERT_NEAR(sums[t], 0.0, 1e-12);
    double worst = 0.0;
    for (size_t t = static_cast<size_t>(delay + n); t < sums.size(); ++t)
      worst = std::max(worst, std::fabs(sums[t] - input[t - static_cast<size_t>(delay)]));
    EXPECT_LT(worst, 1e-9) << factor;
  }
}

// Kernels adopted while the split plays, in any call of the convolver's block: the bands sum to
// the input delayed at every sample all through the change; the split keeps the old spectra
// only until its fade is done (at most two of its blocks), and they then go back with the set,
// which is whole again and holds the old design. Nothing allocates on the way.
TEST(LinearPhaseCrossoverTest, AdoptedKernelsFadeInAndTheOldGoBackWithTheSet) {
  constexpr int32_t kBlock = 64;
  constexpr int32_t kConvolverBlock = 1024; // half a kernel at 1x
  for (const int32_t changeAt : {10, 17, 31}) {
    auto x = Prepared(48000.0, 1, kBlock, 1, 200.0, 3000.0);
    const LinearPhaseKernelRequest to{48000.0, 1, 1, 900.0, 9000.0};
    LinearPhaseKernelSet set;
    set.Design(to);
    const int32_t delay = x->LatencySamples();
    std::vector<double> input(static_cast<size_t>(96 * kBlock)), sums;
    for (size_t i = 0; i < input.size(); ++i)
      input[i] = std::sin(0.013 * static_cast<double>(i)) + 0.5 * std::sin(0.9 * static_cast<double>(i));
    sums.reserve(input.size());
    int32_t returnedAt = -1;
    allocations::Scope audio;
    for (int32_t b = 0; b < static_cast<int32_t>(input.size()) / kBlock; ++b) {
      if (b == changeAt) {
        ASSERT_TRUE(x->Adopt(set));
        EXPECT_TRUE(x->Matches(1, 900.0, 9000.0));
        EXPECT_FALSE(set.whole);
        EXPECT_FALSE(x->ReturnReplacedKernels(set)) << "the fade needs them";
        EXPECT_FALSE(x->Adopt(set)) << "one change at a time";
      }
      if (b > changeAt && returnedAt < 0 && x->ReturnReplacedKernels(set)) returnedAt = b;
      x->Split(input.data() + b * kBlock, input.data() + b * kBlock, kBlock);
      for (int32_t i = 0; i < kBlock; ++i)
        sums.push_back(x->BandOutput(0)[i] + x->BandOutput(2)[i] + x->BandOutput(4)[i]);
    }
    EXPECT_EQ(audio.Made(), 0u);
    ASSERT_GT(returnedAt, changeAt);
    EXPECT_LE(returnedAt - changeAt, 2 * kConvolverBlock / kBlock + 1) << changeAt;
    EXPECT_TRUE(set.whole);
    EXPECT_TRUE(set.Matches({48000.0, 1, 1, 200.0, 3000.0})) << "the old design, with its spectra";
    double worst = 0.0;
    for (size_t t = static_cast<size_t>(2 * delay); t < sums.size(); ++t)
      worst = std::max(worst, std::fabs(sums[t] - input[t - static_cast<size_t>(delay)]));
    EXPECT_LT(worst, 1e-9) << changeAt;
  }
}

TEST(LinearPhaseCrossoverTest, BuiltInOneStepOnSeveralCoresSplitsExactlyAsBuiltInTurn) {
  // At 64x the steps are large enough to be spread over cores.
  for (int32_t factor : {1, 64}) {
    auto inTurn = Prepared(48000.0, factor, 256, 0, 400.0, 6000.0);
    LinearPhaseCrossover oneStep;
    oneStep.PrepareBuilt(48000.0, factor, 256, 0, 400.0, 6000.0);
    ASSERT_TRUE(oneStep.Matches(0, 400.0, 6000.0));
    EXPECT_EQ(oneStep.LatencySamples(), inTurn->LatencySamples());
    const int32_t block = 256 * factor;
    std::vector<double> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    for (int32_t b = 0; b < 24; ++b) {
      for (int32_t i = 0; i < block; ++i) {
        const double t = static_cast<double>(b * block + i);
        left[static_cast<size_t>(i)] = std::sin(0.002 * t) + 0.3 * std::sin(0.9 * t);
        right[static_cast<size_t>(i)] = b < 12 ? 0.5 * std::sin(0.05 * t) : left[static_cast<size_t>(i)];
      }
      inTurn->Split(left.data(), right.data(), block);
      oneStep.Split(left.data(), right.data(), block);
      for (int32_t c = 0; c < LinearPhaseCrossover::kChannels; ++c)
        ASSERT_TRUE(std::equal(oneStep.BandOutput(c), oneStep.BandOutput(c) + block, inTurn->BandOutput(c)))
            << "factor " << factor << " block " << b << " channel " << c;
    }
  }
}

// The convolver's work is spread over the host's calls by the samples they bring, so the split is
// the same to the last bit whatever the host's blocks, down to a sample and changing from call to
// call up to the longest prepared.
TEST(LinearPhaseCrossoverTest, SplitIsTheSameWhateverTheHostBlocks) {
  const int32_t factor = 2, maxBlock = 512;
  const size_t total = 6 * 2048 * factor;
  std::vector<double> left(total), right(total);
  for (size_t i = 0; i < total; ++i) {
    left[i] = std::sin(0.003 * static_cast<double>(i)) + 0.2 * std::sin(0.7 * static_cast<double>(i));
    right[i] = 0.5 * std::sin(0.02 * static_cast<double>(i));
  }
  auto Render = [&](const std::vector<int32_t>& blocks) {
    auto x = Prepared(48000.0, factor, maxBlock, 1, 400.0, 6000.0);
    std::vector<std::vector<double>> out(LinearPhaseCrossover::kChannels);
    size_t start = 0;
    for (size_t call = 0; start < total; ++call) {
      const int32_t n =
          static_cast<int32_t>(std::min(total - start, static_cast<size_t>(blocks[call % blocks.size()] * factor)));
      x->Split(left.data() + start, right.data() + start, n);
      for (int32_t c = 0; c < LinearPhaseCrossover::kChannels; ++c)
        out[static_cast<size_t>(c)].insert(out[static_cast<size_t>(c)].end(), x->BandOutput(c), x->BandOutput(c) + n);
      start += static_cast<size_t>(n);
    }
    return out;
  };
  const auto reference = Render({maxBlock});
  for (const auto& blocks : std::vector<std::vector<int32_t>>{{64}, {1}, {300}, {7, 512, 129, 64, 500, 1}})
    EXPECT_TRUE(Render(blocks) == reference) << "host blocks from " << blocks[0];
}

// A rebuild makes the design's scratch and frees it again: the split in use holds none (10 MiB
// at 256x). Splitting, restarting and a rebuild for unchanged settings allocate nothing.
TEST(LinearPhaseCrossoverTest, RebuildKeepsNoScratchAndSplitAllocatesNothing) {
  auto x = Prepared(48000.0, 2, 256);
  std::vector<double> block(512, 0.3);
  x->Split(block.data(), block.data(), 512);
  const size_t held = x->BytesUsed();
  x->Build(1, 400.0, 6000.0); // new frequencies: kernels rebuilt and reloaded
  x->Build(0, 400.0, 6000.0); // new slope
  EXPECT_EQ(x->BytesUsed(), held);
  LinearPhaseCrossover bare;
  bare.Prepare(48000.0, 2, 256);
  EXPECT_EQ(x->BytesUsed(), bare.BytesUsed()) << "the kernels' storage alone, as before any design";
  allocations::Scope scope;
  x->Build(0, 400.0, 6000.0); // nothing changed
  for (int i = 0; i < 50; ++i) x->Split(block.data(), block.data(), 512);
  x->RestartStream();
  x->Split(block.data(), block.data(), 512);
  EXPECT_EQ(scope.Made(), 0u);
}

TEST(LinearPhaseCrossoverTest, ChangedFrequencyChangesTheKernels) {
  auto x = Prepared(48000.0, 1, 256);
  const std::vector<double> before(x->Kernel(0), x->Kernel(0) + x->KernelLength());
  x->Build(1, 150.0, 3000.0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), x->Kernel(0)));
  x->Build(1, 300.0, 3000.0);
  EXPECT_FALSE(std::equal(before.begin(), before.end(), x->Kernel(0)));
}

TEST(LinearPhaseCrossoverTest, RestartDropsStaleAudio) {
  auto x = Prepared(48000.0, 1, 256);
  std::vector<double> loud(256), silence(256, 0.0);
  for (size_t i = 0; i < loud.size(); ++i) loud[i] = std::sin(0.1 * static_cast<double>(i));
  for (int i = 0; i < 20; ++i) x->Split(loud.data(), loud.data(), 256);
  x->RestartStream();
  for (int i = 0; i < 40; ++i) {
    x->Split(silence.data(), silence.data(), 256);
    for (int32_t c = 0; c < LinearPhaseCrossover::kChannels; ++c)
      for (int32_t j = 0; j < 256; ++j) ASSERT_EQ(x->BandOutput(c)[j], 0.0);
  }
}

TEST(LinearPhaseCrossoverTest, CrossoversOutOfRangeGiveFiniteKernels) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto [f1, f2] : {std::pair{30000.0, 50000.0}, std::pair{0.0, -5.0}, std::pair{nan, 1000.0}}) {
    auto x = Prepared(44100.0, 1, 64, 1, f1, f2);
    for (int32_t band = 0; band < 3; ++band)
      for (int32_t i = 0; i < x->KernelLength(); ++i) ASSERT_TRUE(std::isfinite(x->Kernel(band)[i])) << f1;
  }
}

} // namespace

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "FFTConvolver.h"

using namespace ferrolith;

namespace {

using Channels = std::array<std::vector<double>, 6>;

// Pre-rolls one impulse length of zeros and streams input through in blocks, reading
// min(block, Avail) samples per block as the crossover does.
Channels Stream(FFTConvolver& conv, int32_t length, const Channels& input, int32_t block, bool noPairing = false,
                int32_t* smallestAvail = nullptr) {
  conv.Reset();
  conv.ForgetChannelCount();
  std::vector<double> zeros(static_cast<size_t>(length), 0.0);
  std::array<const double*, 6> pointers;
  pointers.fill(zeros.data());
  conv.Add(pointers.data(), length, 6);
  Channels output;
  const size_t total = input[0].size();
  for (size_t start = 0; start < total; start += static_cast<size_t>(block)) {
    const int32_t n = static_cast<int32_t>(std::min(total - start, static_cast<size_t>(block)));
    for (size_t c = 0; c < 6; ++c) pointers[c] = input[c].data() + start;
    conv.Add(pointers.data(), n, 6);
    const int32_t avail = conv.Avail(n, noPairing);
    if (smallestAvail != nullptr) *smallestAvail = std::min(*smallestAvail, avail - n);
    const int32_t k = std::min(n, avail);
    const auto& out = conv.Get();
    for (size_t c = 0; c < 6; ++c) output[c].insert(output[c].end(), out[c], out[c] + k);
    conv.Advance(k);
  }
  return output;
}

// Loads the impulse and streams the input through it.
Channels Convolve(const ImpulseBuffer& impulse, int32_t fftSize, const Channels& input, int32_t block,
                  bool noPairing = false, int32_t* smallestAvail = nullptr, FFTConvolver* use = nullptr) {
  FFTConvolver local;
  FFTConvolver& conv = use != nullptr ? *use : local;
  conv.SetImpulse(impulse, fftSize);
  return Stream(conv, impulse.Length(), input, block, noPairing, smallestAvail);
}

// Six impulses of uniform noise in [-1, 1), drawn channel after channel.
ImpulseBuffer RandomImpulse(int32_t length, unsigned seed) {
  ImpulseBuffer impulse;
  impulse.SetChannels(6);
  impulse.SetLength(length);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (auto& c : impulse.channels)
    for (auto& v : c) v = dist(rng);
  return impulse;
}

Channels Noise(size_t length, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Channels x;
  for (auto& c : x) {
    c.resize(length);
    for (auto& v : c) v = dist(rng);
  }
  return x;
}

TEST(FFTConvolverTest, UnitImpulseDelaysByHalfTheFftSizeForAnyBlockLength) {
  ImpulseBuffer impulse;
  impulse.SetChannels(6);
  impulse.SetLength(2048);
  for (auto& c : impulse.channels) c[0] = 1.0;
  const Channels input = Noise(12000, 1);
  for (int32_t block : {1, 64, 2048, 5000}) {
    int32_t smallest = std::numeric_limits<int32_t>::max();
    const Channels out = Convolve(impulse, 4096, input, block, false, &smallest);
    EXPECT_GE(smallest, 0) << "Avail(n) never falls short of n, block " << block;
    for (size_t c = 0; c < 6; ++c) {
      ASSERT_EQ(out[c].size(), input[c].size()) << "every block is answered in full";
      for (size_t t = 0; t < out[c].size(); ++t)
        ASSERT_NEAR(out[c][t], t >= 2048 ? input[c][t - 2048] : 0.0, 1e-12) << block << " " << c << " " << t;
    }
  }
}

// Several partitions (impulse longer than half the FFT size), some of them silent: the output
// is the direct convolution, delayed by the pre-roll.
TEST(FFTConvolverTest, PartitionedConvolutionMatchesTheDirectSum) {
  ImpulseBuffer impulse;
  impulse.SetChannels(6);
  impulse.SetLength(1000);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (size_t c = 0; c < 6; ++c)
    for (size_t k = 0; k < 1000; ++k) impulse.channels[c][k] = (k >= 300 && k < 600 && c % 2 == 0) ? 0.0 : dist(rng);
  Channels input = Noise(6000, 2);
  for (auto& c : input) std::fill(c.begin() + 2000, c.begin() + 3000, 0.0); // a silent stretch
  const Channels out = Convolve(impulse, 512, input, 333);
  for (size_t c = 0; c < 6; ++c) {
    double worst = 0.0;
    for (size_t t = 0; t < out[c].size(); ++t) {
      double expected = 0.0;
      for (size_t k = 0; k < 1000; ++k)
        if (t >= 1000 + k) expected += impulse.channels[c][k] * input[c][t - 1000 - k];
      worst = std::max(worst, std::fabs(out[c][t] - expected));
    }
    EXPECT_LT(worst, 1e-11) << c;
  }
}

TEST(FFTConvolverTest, AStreamSizedAheadIsSilentUntilKernelsOfItsSizeAreSwappedIn) {
  const ImpulseBuffer impulse = RandomImpulse(700, 11);
  const Channels input = Noise(5000, 4);
  const Channels loadedFirst = Convolve(impulse, 1024, input, 256);

  // Sized and fed before any kernels arrive: silence, and nothing held back.
  FFTConvolver waiting;
  waiting.SizeStream(1024, impulse.Length());
  waiting.Reserve(256);
  const Channels silent = Stream(waiting, impulse.Length(), input, 256);
  for (size_t c = 0; c < 6; ++c) {
    ASSERT_EQ(silent[c].size(), input[c].size());
    for (double v : silent[c]) ASSERT_EQ(v, 0.0);
  }

  // Kernels transformed elsewhere load only when made for the stream's FFT size and length.
  ConvolverKernels otherSize, matching;
  FFTConvolver::TransformImpulse(ImpulseView::Of(impulse), 2048, otherSize, WorkSpread::kCallerOnly);
  FFTConvolver::TransformImpulse(ImpulseView::Of(impulse), 1024, matching, WorkSpread::kFewCores);
  FFTConvolver swapped;
  swapped.SizeStream(1024, impulse.Length());
  EXPECT_FALSE(swapped.SwapKernels(otherSize));
  EXPECT_TRUE(swapped.SwapKernels(matching));
  // Spread over cores (at a size where they are) or not, transforms are the same to the last bit.
  ConvolverKernels spread, serial;
  FFTConvolver::TransformImpulse(ImpulseView::Of(impulse), 1 << 16, spread, WorkSpread::kFewCores);
  FFTConvolver::TransformImpulse(ImpulseView::Of(impulse), 1 << 16, serial, WorkSpread::kCallerOnly);
  EXPECT_EQ(spread.spectra, serial.spectra);
  EXPECT_EQ(Stream(swapped, impulse.Length(), input, 256), loadedFirst);
}

// Pre-rolls `preRoll` zeros and streams input through in blocks whose lengths cycle through
// `lengths`, checking that every block is answered in full.
Channels StreamInBlocks(FFTConvolver& conv, int32_t preRoll, const Channels& input,
                        const std::vector<int32_t>& lengths) {
  conv.Reset();
  conv.ForgetChannelCount();
  std::vector<double> zeros(static_cast<size_t>(preRoll), 0.0);
  std::array<const double*, 6> pointers;
  pointers.fill(zeros.data());
  conv.Add(pointers.data(), preRoll, 6);
  Channels output;
  const size_t total = input[0].size();
  size_t start = 0;
  for (size_t call = 0; start < total; ++call) {
    const int32_t n =
        static_cast<int32_t>(std::min(total - start, static_cast<size_t>(lengths[call % lengths.size()])));
    for (size_t c = 0; c < 6; ++c) pointers[c] = input[c].data() + start;
    conv.Add(pointers.data(), n, 6);
    EXPECT_GE(conv.Avail(n, true), n) << "call " << call;
    const auto& out = conv.Get();
    for (size_t c = 0; c < 6; ++c) output[c].insert(output[c].end(), out[c], out[c] + n);
    conv.Advance(n);
    start += static_cast<size_t>(n);
  }
  return output;
}

// Spread over the calls of any host, in blocks that divide the convolver's block or not, longer
// than it or changing from call to call, each block's work gives the output of the block
// convolution done at once (without pairing), one block later, to the last bit; so it does when
// channels fed alike share their input's transforms.
TEST(FFTConvolverTest, SpreadWorkIsTheBlockConvolutionOneBlockLaterBitForBit) {
  struct Case {
    int32_t impulseLength, fftSize, inputPeriod;
  };
  // Two partitions as the linear-phase split has them, its sides' inputs shared or not; four, one
  // of them silent on some channels; one; and a transform large enough to be cut into passes.
  for (const Case k :
       {Case{512, 512, 0}, Case{512, 512, 2}, Case{1000, 512, 3}, Case{128, 256, 0}, Case{4096, 8192, 2}}) {
    ImpulseBuffer impulse = RandomImpulse(k.impulseLength, 21);
    if (k.impulseLength == 1000)
      for (size_t c = 0; c < 6; c += 2)
        std::fill(impulse.channels[c].begin() + 300, impulse.channels[c].begin() + 600, 0.0);
    Channels input = Noise(static_cast<size_t>(6 * k.fftSize + 333), 7);
    for (auto& c : input) std::fill(c.begin() + k.fftSize, c.begin() + 2 * k.fftSize, 0.0); // a silent stretch
    for (size_t c = static_cast<size_t>(std::max(k.inputPeriod, 1)); k.inputPeriod > 0 && c < 6; ++c)
      input[c] = input[c % static_cast<size_t>(k.inputPeriod)];
    const int32_t h = k.fftSize / 2;
    FFTConvolver atOnce;
    atOnce.SetImpulse(impulse, k.fftSize);
    const Channels reference = StreamInBlocks(atOnce, k.impulseLength, input, {h});
    const std::vector<std::vector<int32_t>> hosts = {{1},   {64},    {h},     {100},
                                                     {333}, {h + 1}, {3 * h}, {5, 300, 64, 1000, 17, 256}};
    for (const auto& host : hosts) {
      FFTConvolver spread;
      spread.SpreadWork(true, k.inputPeriod);
      spread.SetImpulse(impulse, k.fftSize);
      const Channels out = StreamInBlocks(spread, k.impulseLength + h, input, host);
      for (size_t c = 0; c < 6; ++c) {
        ASSERT_EQ(out[c].size(), reference[c].size());
        for (size_t t = 0; t < out[c].size(); ++t)
          ASSERT_EQ(out[c][t], t < static_cast<size_t>(h) ? 0.0 : reference[c][t - static_cast<size_t>(h)])
              << "fft " << k.fftSize << " input period " << k.inputPeriod << " host block " << host[0] << " channel "
              << c << " sample " << t;
      }
    }
  }
}

// Kernels whose channels pair up to a delay: channel 2k gets `shape`, channel 2k + 1 a delay of
// `delay` samples minus it, so the two outputs of a side sum to its input delayed.
ImpulseBuffer PairsSummingToADelay(int32_t length, int32_t delay, unsigned seed) {
  ImpulseBuffer impulse = RandomImpulse(length, seed);
  for (size_t c = 0; c < 6; c += 2) {
    for (int32_t i = 0; i < length; ++i) {
      const size_t t = static_cast<size_t>(i);
      impulse.channels[c][t] *= 0.2;
      impulse.channels[c + 1][t] = (i == delay ? 1.0 : 0.0) - impulse.channels[c][t];
    }
  }
  return impulse;
}

// Kernels changed while the stream plays, in any call of a convolver block and with host blocks
// of any kind: the outputs are the old kernels' until the start of the convolver's next block
// whose work has not begun, then fade over that block, and from the next on are the new
// kernels' to the last bit, on every channel alike. Channels whose kernels sum to a delay still
// sum to the delayed input at every sample (before, kernels swapped in between the slices of a
// block's products reached some channels' products a block before the others', and some bins
// of one product before its others).
TEST(FFTConvolverTest, AKernelChangeTakesOverAtABlockAndFadesSoPairsStillSumToADelay) {
  constexpr int32_t kLength = 4096, kFft = 4096, kDelay = 2048;
  constexpr int32_t h = kFft / 2;
  const ImpulseBuffer before = PairsSummingToADelay(kLength, kDelay, 31);
  const ImpulseBuffer after = PairsSummingToADelay(kLength, kDelay, 32);
  Channels input = Noise(static_cast<size_t>(8 * kFft), 8);
  for (size_t c = 1; c < 6; ++c) input[c] = input[0]; // all fed alike, as the convolvers are told
  const auto streamed = [&](const ImpulseBuffer& impulse) {
    FFTConvolver conv;
    conv.SpreadWork(true, 1);
    conv.SetImpulse(impulse, kFft);
    return StreamInBlocks(conv, kLength + h, input, {64});
  };
  const Channels old = streamed(before), fresh = streamed(after);
  for (const auto& host : std::vector<std::vector<int32_t>>{{64}, {5, 300, 64, 1000, 17, 256}, {3 * h}}) {
    for (const int32_t changeAt : {3 * kFft + 1, 3 * kFft + h / 2, 3 * kFft + h - 7, 3 * kFft + h}) {
      FFTConvolver conv;
      conv.SpreadWork(true, 1);
      conv.SetImpulse(before, kFft);
      ConvolverKernels incoming;
      FFTConvolver::TransformImpulse(ImpulseView::Of(after), kFft, incoming, WorkSpread::kCallerOnly);
      Channels out;
      // StreamInBlocks, the change made in the call that brings the input past changeAt.
      conv.Reset();
      conv.ForgetChannelCount();
      std::vector<double> zeros(static_cast<size_t>(kLength + h), 0.0);
      std::array<const double*, 6> pointers;
      pointers.fill(zeros.data());
      conv.Add(pointers.data(), kLength + h, 6);
      bool changed = false;
      int32_t fadeBlock = -1;
      for (size_t start = 0, call = 0; start < input[0].size(); ++call) {
        const int32_t n =
            static_cast<int32_t>(std::min(input[0].size() - start, static_cast<size_t>(host[call % host.size()])));
        for (size_t c = 0; c < 6; ++c) pointers[c] = input[c].data() + start;
        conv.Add(pointers.data(), n, 6);
        ASSERT_GE(conv.Avail(n, true), n);
        if (!changed && start + static_cast<size_t>(n) >= static_cast<size_t>(changeAt)) {
          ASSERT_TRUE(conv.ChangeKernels(incoming));
          ConvolverKernels none;
          EXPECT_FALSE(conv.GiveBackReplacedKernels(none)) << "the fade needs them";
          EXPECT_FALSE(conv.ChangeKernels(none)) << "one change at a time";
          changed = true;
          // Output block b is the work on the stream's block b (pre-roll included); the last
          // block completed is under way, so the next one fades.
          fadeBlock = (kLength + h + static_cast<int32_t>(start) + n) / h;
        }
        const auto& got = conv.Get();
        for (size_t c = 0; c < 6; ++c) out[c].insert(out[c].end(), got[c], got[c] + n);
        conv.Advance(n);
        start += static_cast<size_t>(n);
      }
      ConvolverKernels back;
      EXPECT_TRUE(conv.GiveBackReplacedKernels(back));
      EXPECT_EQ(back.fftSize, kFft) << "the old kernels go back to the caller";
      const size_t fadeStart = static_cast<size_t>(fadeBlock) * h;
      for (size_t c = 0; c < 6; ++c) {
        for (size_t t = 0; t < out[c].size(); ++t) {
          if (t < fadeStart) {
            ASSERT_EQ(out[c][t], old[c][t]) << "channel " << c << " sample " << t;
          } else if (t >= fadeStart + h) {
            ASSERT_EQ(out[c][t], fresh[c][t]) << "channel " << c << " sample " << t;
          }
        }
      }
      for (size_t c = 0; c < 6; c += 2) {
        for (size_t t = static_cast<size_t>(kDelay + kLength + h); t < out[c].size(); ++t)
          ASSERT_NEAR(out[c][t] + out[c + 1][t], input[c][t - static_cast<size_t>(kDelay + kLength + h)], 1e-12)
              << "channel " << c << " sample " << t << " change at " << changeAt;
      }
    }
  }
}

TEST(FFTConvolverTest, IdenticalChannelPairsShareTransforms) {
  const ImpulseBuffer impulse = RandomImpulse(256, 9);
  Channels input = Noise(3000, 3);
  input[1] = input[0];
  input[3] = input[2];
  input[5] = input[4];
  FFTConvolver paired;
  const Channels a = Convolve(impulse, 512, input, 100, false, nullptr, &paired);
  const Channels b = Convolve(impulse, 512, input, 100, true);
  for (int32_t c : {0, 2, 4}) EXPECT_EQ(paired.HistoryFlags(c)[0], 1) << c;
  for (size_t c = 0; c < 6; ++c)
    for (size_t t = 0; t < a[c].size(); ++t) ASSERT_NEAR(a[c][t], b[c][t], 1e-12);
}

TEST(FFTConvolverTest, SilentBlocksAreNotTransformedAndBadSamplesEnterAsZero) {
  ImpulseBuffer impulse;
  impulse.SetChannels(6);
  impulse.SetLength(64);
  for (auto& c : impulse.channels) c[3] = 0.5;
  Channels input;
  for (auto& c : input) c.assign(256, 1e-13);
  input[0][10] = std::numeric_limits<double>::quiet_NaN();
  input[0][11] = std::numeric_limits<double>::infinity();
  FFTConvolver conv;
  const Channels out = Convolve(impulse, 128, input, 64, true, nullptr, &conv);
  for (size_t c = 0; c < 6; ++c) {
    for (double y : out[c]) ASSERT_EQ(y, 0.0);
    EXPECT_EQ(conv.HistoryFlags(static_cast<int32_t>(c))[0], 0);
  }
}

TEST(FFTConvolverTest, WindowAndFlush) {
  std::array<double, 4> w4{};
  MakeWindow(w4.data(), 4);
  EXPECT_NEAR(w4[0], 0.0, 1e-15);
  EXPECT_NEAR(w4[1], 9.0 / 16.0, 1e-15);
  EXPECT_NEAR(w4[2], 9.0 / 16.0, 1e-15);
  EXPECT_NEAR(w4[3], 0.0, 1e-15);
  std::array<double, 5> w5{};
  MakeWindow(w5.data(), 5);
  const std::array<double, 5> expected = {0.0, 0.25, 1.0, 0.25, 0.0};
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(w5[i], expected[i], 1e-15);
  EXPECT_EQ(FlushTiny(std::ldexp(1.0, -55)), 0.0);
  EXPECT_EQ(FlushTiny(-std::ldexp(1.0, -53)), -std::ldexp(1.0, -53));
  EXPECT_EQ(FlushTiny(std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_EQ(FlushTiny(std::numeric_limits<double>::quiet_NaN()), 0.0);
  EXPECT_EQ(FlushTiny(0.25), 0.25);
}

TEST(ImpulseBufferTest, ChannelCountClampsAndNewChannelsCopyTheOldOnes) {
  ImpulseBuffer b;
  b.SetChannels(0);
  EXPECT_EQ(b.channelCount, 1);
  b.SetChannels(9);
  EXPECT_EQ(b.channelCount, 6);
  b.SetChannels(2);
  b.SetLength(3);
  b.channels[0] = {1, 2, 3};
  b.channels[1] = {4, 5, 6};
  b.SetChannels(6);
  EXPECT_EQ(b.channels[2], b.channels[0]);
  EXPECT_EQ(b.channels[3], b.channels[1]);
  EXPECT_EQ(b.channels[4], b.channels[0]);
  EXPECT_EQ(b.channels[5], b.channels[1]);
  EXPECT_EQ(b.SetLength(5), 5);
  EXPECT_EQ(b.channels[1], (std::vector<double>{4, 5, 6, 0, 0}));
  b.SetChannels(3);
  EXPECT_TRUE(b.channels[3].empty());
}

} // namespace

// The resampler's filter figures, measured on signals: passband ripple of the round trip (from
// its impulse response), images left by up-sampling and aliases left by down-sampling, and the
// delay contract.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "HalfBandDesign.h"
#include "HalfBandKernel.h"
#include "Resampler.h"
#include "SignalAnalysis.h"

namespace {

using analysis::Amplitude;
using analysis::ToDb;

// Feeds the input in pieces of the given sizes, taken in turn, and gathers what comes out.
std::vector<double> StreamInPieces(Resampler& r, const std::vector<double>& input, std::initializer_list<int> sizes) {
  const int ratioUp = r.GetDirection() == Resampler::Direction::kUp ? r.Factor() : 1;
  std::vector<double> output;
  std::vector<double> buffer(static_cast<size_t>(std::max(sizes) * ratioUp + 1));
  for (size_t start = 0, k = 0; start < input.size(); ++k) {
    const int piece = std::data(sizes)[k % sizes.size()];
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(piece), input.size() - start));
    const int produced = r.process(input.data() + start, n, buffer.data());
    output.insert(output.end(), buffer.begin(), buffer.begin() + produced);
    start += static_cast<size_t>(n);
  }
  return output;
}

std::vector<double> Stream(Resampler& r, const std::vector<double>& input, int block) {
  return StreamInPieces(r, input, {block});
}

std::vector<double> RoundTrip(int factor, const std::vector<double>& input) {
  Resampler up(Resampler::Direction::kUp, factor, 256);
  Resampler down(Resampler::Direction::kDown, factor, 256 * factor);
  return Stream(down, Stream(up, input, 256), 256 * factor);
}

const std::vector<int> kFactors = {2, 4, 8, 16, 32, 64, 128, 256};

TEST(ResamplerTest, EveryHalfBandStageReachesTheStopBandAttenuation) {
  for (int stage = 1; stage <= 8; ++stage) {
    const auto& filter = resampler::HalfBandForStage(stage);
    const double stopEdge = 0.5 - resampler::kPassbandEdge / std::ldexp(1.0, stage);
    double worst = 0.0;
    double ripple = 0.0;
    for (int i = 0; i <= 20000; ++i) {
      const double f = stopEdge + (0.5 - stopEdge) * i / 20000.0;
      worst = std::max(worst, resampler::HalfBandResponse(filter, f));
      ripple = std::max(ripple, std::fabs(ToDb(resampler::HalfBandResponse(filter, 0.5 - f))));
    }
    EXPECT_LT(ToDb(worst), -136.0) << "stage " << stage;
    EXPECT_LT(ripple, 1e-5) << "stage " << stage;
  }
}

TEST(ResamplerTest, RoundTripDelaysByTheReportedLatencyAtEveryFactor) {
  // A band-limited pulse: its peak and its symmetry locate the delay to the sample.
  std::vector<double> input(4096, 0.0);
  for (size_t n = 0; n < input.size(); ++n) {
    const double t = static_cast<double>(n) - 1000.0;
    input[n] = t == 0.0 ? 0.8 : std::sin(analysis::kPi * 0.8 * t) / (analysis::kPi * t);
  }
  for (int factor : kFactors) {
    const int latency = Resampler::RoundTripLatency(factor);
    const auto output = RoundTrip(factor, input);
    const size_t missing = input.size() - output.size();
    ASSERT_LE(missing, static_cast<size_t>(latency)) << factor;
    // out[n] belongs to time n + missing; compare with the input delayed by the latency.
    double worst = 0.0;
    for (size_t n = 0; n < output.size(); ++n) {
      const long source = static_cast<long>(n + missing) - latency;
      const double expected = source >= 0 ? input[static_cast<size_t>(source)] : 0.0;
      worst = std::max(worst, std::fabs(output[n] - expected));
    }
    EXPECT_LT(worst, 2e-3) << "factor " << factor; // the pulse reaches into the transition band
    RecordProperty("latency_" + std::to_string(factor), latency);
  }
}

TEST(ResamplerTest, PassbandRippleOfTheRoundTrip) {
  // The round trip is linear and time-invariant at the base rate, so its impulse response gives
  // its gain at every frequency at once.
  // The impulse comes after the resamplers' start-up, which delivers nothing.
  std::vector<double> impulse(4096, 0.0);
  impulse[1024] = 1.0;
  constexpr int kPoints = 910;
  for (int factor : kFactors) {
    const auto response = RoundTrip(factor, impulse);
    // The whole response is in view: silence before it starts and after it has died away.
    ASSERT_LT(analysis::PeakOf(response, 0, 512), 1e-12) << "factor " << factor;
    ASSERT_LT(analysis::PeakOf(response, response.size() - 1024, response.size()), 1e-12) << "factor " << factor;
    double ripple = 0.0;
    for (int i = 0; i <= kPoints; ++i) {
      const double f = resampler::kPassbandEdge * i / kPoints;
      ripple = std::max(ripple, std::fabs(ToDb(analysis::Gain(response, f))));
    }
    EXPECT_LT(ripple, 1e-4) << "factor " << factor;
  }
}

TEST(ResamplerTest, UpSamplingImagesAreBelowTheStopBand) {
  for (int factor : kFactors) {
    Resampler up(Resampler::Direction::kUp, factor, 512);
    const double f0 = resampler::kPassbandEdge; // images right at the stop-band edges
    const auto output = Stream(up, analysis::Sine(1536, f0), 512);
    // 1024 base-rate samples, long past the filters' fill-up.
    const auto w = analysis::KaiserWindow(1024 * static_cast<size_t>(factor));
    const size_t start = output.size() - w.size();
    EXPECT_NEAR(Amplitude(output, start, w, f0 / factor), 1.0, 1e-5);
    double worst = 0.0;
    for (int m = 1; m <= std::min(factor / 2, 8); ++m)
      for (double image : {m - f0, m + f0})
        if (image < factor / 2.0) worst = std::max(worst, Amplitude(output, start, w, image / factor));
    EXPECT_LT(ToDb(worst), -136.0) << "factor " << factor;
  }
}

TEST(ResamplerTest, DownSamplingAliasesAreBelowTheStopBand) {
  for (int factor : kFactors) {
    // Tones at the stop-band edges, which would fold onto the passband edge.
    const double edge = resampler::kPassbandEdge;
    double worst = 0.0;
    for (int m = 1; m <= std::min(factor / 2, 4); ++m)
      for (double tone : {m - edge, m + edge}) {
        if (tone < 0.5 || tone >= factor / 2.0) continue;
        Resampler down(Resampler::Direction::kDown, factor, 1024 * factor);
        const auto output =
            Stream(down, analysis::Sine(static_cast<size_t>(6144 * factor), tone / factor), 1024 * factor);
        const auto w = analysis::KaiserWindow(4096);
        worst = std::max(worst, Amplitude(output, output.size() - w.size(), w, edge));
      }
    EXPECT_LT(ToDb(worst), -136.0) << "factor " << factor;
  }
}

TEST(ResamplerTest, NothingUntilTheDelayHasFilledThenAFixedRatio) {
  for (int factor : kFactors) {
    Resampler up(Resampler::Direction::kUp, factor, 1);
    Resampler down(Resampler::Direction::kDown, factor, factor);
    std::vector<double> high(static_cast<size_t>(factor)), low(2);
    int silentUp = 0, silentDown = 0;
    bool upStarted = false, downStarted = false;
    for (int n = 0; n < 400; ++n) {
      const double x = 0.25;
      const int produced = up.process(&x, 1, high.data());
      if (!upStarted && produced == 0) ++silentUp;
      else {
        upStarted = true;
        ASSERT_EQ(produced, factor);
      }
      const int out = down.process(high.data(), factor, low.data());
      if (!downStarted && out == 0) ++silentDown;
      else {
        downStarted = true;
        ASSERT_EQ(out, 1);
      }
    }
    EXPECT_TRUE(upStarted && downStarted);
    EXPECT_LE(silentDown, Resampler::RoundTripLatency(factor));
    // clear starts everything over, from silence.
    up.clear();
    double x = 0.0;
    EXPECT_EQ(up.process(&x, 1, high.data()), silentUp > 0 ? 0 : factor);
  }
}

// Whole base-rate samples' worth of input pass from stage to stage in whole pairs; any other
// count leaves an odd sample waiting in some stage. Both ways, and changing between them, give
// the same samples on every kernel build.
TEST(ResamplerTest, DownSamplingGivesTheSameSamplesForAnyPieceSizes) {
  for (int factor : {2, 8, 64, 256}) {
    const auto input = analysis::Sine(static_cast<size_t>(96 * factor + 37), 0.13 / factor);
    for (auto path : {resampler::KernelPath::kPortable, resampler::KernelPath::kAvx2, resampler::KernelPath::kAvx512}) {
      if (!resampler::KernelPathAvailable(path)) continue;
      Resampler whole(Resampler::Direction::kDown, factor, 16 * factor);
      Resampler pieces(Resampler::Direction::kDown, factor, 16 * factor);
      whole.SetKernelPath(path);
      pieces.SetKernelPath(path);
      const auto expected = Stream(whole, input, 16 * factor);
      const auto got =
          StreamInPieces(pieces, input,
                         {3 * factor, 1, 2 * factor - 1, 5, factor, 7 * factor + 3, 16 * factor, factor - 1, 2});
      EXPECT_EQ(got, expected) << "factor " << factor << " path " << static_cast<int>(path);
    }
  }
}

// Up-sampling passes each stage's output on in parts the next stage's stream holds: one call of
// everything and calls of any sizes (short, odd, longer than a stream) give the same samples on
// every kernel build.
TEST(ResamplerTest, UpSamplingGivesTheSameSamplesForAnyPieceSizes) {
  for (int factor : {2, 4, 8, 64, 256}) {
    const auto input = analysis::Sine(3000, 0.21);
    for (auto path : {resampler::KernelPath::kPortable, resampler::KernelPath::kAvx2, resampler::KernelPath::kAvx512}) {
      if (!resampler::KernelPathAvailable(path)) continue;
      Resampler whole(Resampler::Direction::kUp, factor, 3000);
      Resampler pieces(Resampler::Direction::kUp, factor, 3000);
      whole.SetKernelPath(path);
      pieces.SetKernelPath(path);
      const auto expected = Stream(whole, input, 3000);
      const auto got = StreamInPieces(pieces, input, {3, 1, 700, 16, 1500, 2, 513, 64});
      EXPECT_EQ(got, expected) << "factor " << factor << " path " << static_cast<int>(path);
    }
  }
}

// The first down-sampling stage reads its pairs straight from the input rather than from its two
// streams: every tap count, phase of this and of the next stage, length (whole blocks and odd
// tails) and alignment of the pairs must give the stream kernel's very samples.
TEST(ResamplerTest, DownSamplingFromPairsEqualsTheStreamKernel) {
  using resampler::KernelPath;
  for (auto path : {KernelPath::kPortable, KernelPath::kAvx2, KernelPath::kAvx512}) {
    if (!resampler::KernelPathAvailable(path)) continue;
    for (int taps = 1; taps <= 9; ++taps) {
      if (!resampler::DownPairsAvailable(path, taps)) continue;
      std::vector<double> tap(static_cast<size_t>(taps));
      for (int i = 0; i < taps; ++i) tap[static_cast<size_t>(i)] = 0.3 / (i + 1) - 0.01 * i;
      const int span = 2 * taps - 1;
      for (int n : {2, 16, 30, 32, 62, 64, 96, 130, 258}) {
        const auto samples = analysis::Sine(static_cast<size_t>(2 * (n + span + 8)), 0.37);
        for (int phase : {0, 1}) {
          for (int nextPhase : {0, 1}) {
            for (int start = 0; start < 4; ++start) {
              // pairs from `start` pairs into the (64-byte aligned) copy of the samples, with all of
              // them readable before
              alignas(64) static double buffer[2 * (258 + 15 + 8)];
              std::copy(samples.begin(), samples.end(), buffer);
              const double* pairs = buffer + 2 * start;
              std::vector<double> filtered, others;
              for (int q = 0; q < n + span; ++q) {
                filtered.push_back(pairs[2 * q + phase]);
                others.push_back(pairs[2 * q + 1 - phase]);
              }
              std::vector<double> first(static_cast<size_t>(n / 2)), second(first.size());
              std::vector<double> wantFirst(first.size()), wantSecond(first.size());
              resampler::HalfBandDownSplit(path, tap.data(), taps, filtered.data(), 0, others.data() + taps - 1 + phase,
                                           n, nextPhase, wantFirst.data(), wantSecond.data());
              resampler::HalfBandDownPairsSplit(path, tap.data(), taps, pairs, start, n, phase, nextPhase, first.data(),
                                                second.data());
              EXPECT_EQ(first, wantFirst)
                  << taps << " taps, n " << n << ", phases " << phase << nextPhase << ", start " << start;
              EXPECT_EQ(second, wantSecond)
                  << taps << " taps, n " << n << ", phases " << phase << nextPhase << ", start " << start;
            }
          }
        }
      }
    }
  }
}

// The kernels start their blocks where the stores, or failing that the loads, start a cache line,
// reading back up to `before` samples ahead of the stream to do so: no output may depend on where
// the stream and the outputs lie, nor on how much may be read before the stream.
TEST(ResamplerTest, KernelsGiveTheSameSamplesWhereverTheirBuffersLie) {
  using resampler::KernelPath;
  constexpr int kMaxN = 100;
  constexpr int kPad = 8; // samples before and after every buffer
  for (auto path : {KernelPath::kPortable, KernelPath::kAvx2, KernelPath::kAvx512}) {
    if (!resampler::KernelPathAvailable(path)) continue;
    for (int taps : {2, 3, 5, 8, 12}) {
      std::vector<double> tap(static_cast<size_t>(taps));
      for (int i = 0; i < taps; ++i) tap[static_cast<size_t>(i)] = 0.3 / (i + 1) - 0.01 * i;
      const auto samples = analysis::Sine(static_cast<size_t>(kMaxN + 2 * taps + 2 * kPad), 0.37);
      const auto centreSamples = analysis::Sine(samples.size(), 0.11);
      for (int n : {1, 7, 16, 30, 64, kMaxN}) {
        // Each kind of kernel into its outputs, from copies at streamAt and centreAt samples into
        // 64-byte aligned buffers, the first `before` of them readable ahead of the stream.
        const auto run = [&](int kind, int streamAt, int before, int outAt) {
          alignas(64) double stream[kMaxN + 2 * 12 + 3 * kPad] = {};
          alignas(64) double centre[kMaxN + 3 * kPad] = {};
          alignas(64) double out[2 * kMaxN + 2 * kPad] = {};
          alignas(64) double second[kMaxN + 2 * kPad] = {};
          std::copy(samples.begin() + kPad - before, samples.end(), stream + streamAt - before);
          std::copy(centreSamples.begin(), centreSamples.begin() + n, centre + streamAt);
          const double* from = stream + streamAt;
          if (kind == 0) resampler::HalfBandUp(path, tap.data(), taps, from, before, n, out + outAt);
          if (kind == 1)
            resampler::HalfBandDown(path, tap.data(), taps, from, before, centre + streamAt, n, out + outAt);
          if (kind == 2)
            resampler::HalfBandDownSplit(path, tap.data(), taps, from, before, centre + streamAt, n / 2 * 2, 1,
                                         out + outAt, second + outAt);
          std::vector<double> got(out + outAt, out + outAt + (kind == 0 ? 2 * n : n));
          got.insert(got.end(), second + outAt, second + outAt + n / 2);
          return got;
        };
        for (int kind = 0; kind < 3; ++kind) {
          const auto expected = run(kind, kPad, 0, 0);
          for (int streamAt = kPad; streamAt < 2 * kPad; ++streamAt)
            for (int before : {0, 3, 7})
              for (int outAt = 0; outAt < kPad; ++outAt)
                ASSERT_EQ(run(kind, streamAt, before, outAt), expected)
                    << "path " << static_cast<int>(path) << ", kernel " << kind << ", " << taps << " taps, n " << n
                    << ", stream at " << streamAt << ", " << before << " before, output at " << outAt;
        }
      }
    }
  }
}

// The vector kernels fuse each multiply and add and sum the taps in strides of eight (taps 0, 8,
// 16, ..., then 1, 9, ...): every output is exactly that sum, whichever of a kernel's loops forms
// it (the first stage's own build of its 48 taps, the general one, whole blocks, pairs of vectors,
// single vectors or the last few outputs alone).
TEST(ResamplerTest, VectorKernelsGiveEveryOutputTheFusedSumInStrideOrder) {
  using resampler::KernelPath;
  for (auto path : {KernelPath::kAvx2, KernelPath::kAvx512}) {
    if (!resampler::KernelPathAvailable(path)) continue;
    for (int taps : {3, 12, 47, 48}) {
      std::vector<double> tap(static_cast<size_t>(taps));
      for (int i = 0; i < taps; ++i) tap[static_cast<size_t>(i)] = 0.3 / (i + 1) - 0.01 * i;
      for (int n : {1, 7, 24, 53, 100, 515}) {
        const auto stream = analysis::Sine(static_cast<size_t>(n + 2 * taps), 0.37);
        const auto centre = analysis::Sine(static_cast<size_t>(n), 0.11);
        std::vector<double> up(static_cast<size_t>(2 * n)), down(static_cast<size_t>(n));
        resampler::HalfBandUp(path, tap.data(), taps, stream.data(), 0, n, up.data());
        resampler::HalfBandDown(path, tap.data(), taps, stream.data(), 0, centre.data(), n, down.data());
        for (int j = 0; j < n; ++j) {
          const auto at = [&](int k) { return stream[static_cast<size_t>(k)]; };
          double sum = 0.0;
          for (int first = 0; first < 8; ++first)
            for (int i = first; i < taps; i += 8)
              sum = std::fma(tap[static_cast<size_t>(i)], at(2 * taps - 1 + j - i) + at(j + i), sum);
          const auto k = static_cast<size_t>(j);
          ASSERT_EQ(up[2 * k], sum) << "path " << static_cast<int>(path) << ", " << taps << " taps, n " << n
                                    << ", output " << j;
          ASSERT_EQ(up[2 * k + 1], at(j + taps)) << taps << " taps, n " << n << ", output " << j;
          ASSERT_EQ(down[k], 0.5 * (sum + centre[k]))
              << "path " << static_cast<int>(path) << ", " << taps << " taps, n " << n << ", output " << j;
        }
      }
    }
  }
}

// Every build puts each sample of a pair in its own stream, whatever the count and the phase.
TEST(ResamplerTest, SplittingPairsPutsEachSampleInItsStream) {
  using resampler::KernelPath;
  std::vector<double> input(2 * 21);
  for (size_t k = 0; k < input.size(); ++k) input[k] = static_cast<double>(k);
  for (auto path : {KernelPath::kPortable, KernelPath::kAvx2, KernelPath::kAvx512}) {
    if (!resampler::KernelPathAvailable(path)) continue;
    for (int n = 0; n <= 21; ++n) {
      for (int phase : {0, 1}) {
        std::vector<double> first(static_cast<size_t>(n) + 1, -1.0), second(first);
        resampler::SplitPairs(path, input.data(), n, phase, first.data(), second.data());
        for (int j = 0; j < n; ++j) {
          EXPECT_EQ(first[static_cast<size_t>(j)], 2 * j + phase) << "path " << static_cast<int>(path) << ", n " << n;
          EXPECT_EQ(second[static_cast<size_t>(j)], 2 * j + 1 - phase)
              << "path " << static_cast<int>(path) << ", n " << n;
        }
        EXPECT_EQ(first[static_cast<size_t>(n)], -1.0) << "path " << static_cast<int>(path) << ", n " << n;
        EXPECT_EQ(second[static_cast<size_t>(n)], -1.0) << "path " << static_cast<int>(path) << ", n " << n;
      }
    }
  }
}

TEST(ResamplerTest, ClearedResamplerOutputsOnlySilenceForSilence) {
  Resampler up(Resampler::Direction::kUp, 8, 64);
  Resampler down(Resampler::Direction::kDown, 8, 512);
  const auto loud = analysis::Sine(2048, 0.1);
  Stream(down, Stream(up, loud, 64), 512);
  up.clear();
  down.clear();
  const auto output = Stream(down, Stream(up, std::vector<double>(2048, 0.0), 64), 512);
  for (double y : output) ASSERT_EQ(y, 0.0);
}

} // namespace

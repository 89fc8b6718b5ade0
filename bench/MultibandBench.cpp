// Cost of the multiband building blocks: the resampler round trip per factor, the IIR and the
// linear-phase crossovers, a linear-phase kernel rebuild and the loudness meter. The
// "x_realtime" counter is how many times faster than real time at 48 kHz one run is.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "CrossoverBank.h"
#include "LinearPhaseCrossover.h"
#include "LoudnessMeter.h"
#include "Oversampler.h"

using namespace ferrolith;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Two sines at 0.05 and 0.9 radians per sample, peaking below 0.7 in sum; at 48 kHz they sit near
// 382 Hz and 6.9 kHz, and since the same samples feed every factor, at factor 4 they play four
// times higher.
std::vector<double> Signal(size_t length) {
  std::vector<double> x(length);
  for (size_t i = 0; i < length; ++i)
    x[i] = 0.5 * std::sin(0.05 * static_cast<double>(i)) + 0.2 * std::sin(0.9 * static_cast<double>(i));
  return x;
}

// kIsIterationInvariantRate multiplies by the iteration count and divides by elapsed time, so the
// counter reads seconds of audio per second of work: 512 samples are 10.67 ms at 48 kHz, so an
// iteration taking 1.067 ms gives 10.
void SetRealtime(benchmark::State& state, double baseSamplesPerIteration) {
  state.counters["x_realtime"] =
      benchmark::Counter(baseSamplesPerIteration / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// Stereo up- and down-sampling of one block, as the block processing does it.
void BM_OversamplerRoundTrip(benchmark::State& state) {
  const int factor = static_cast<int>(state.range(0));
  Oversampler os;
  // Set up once, outside the timed loop; the factor under test is selected afterwards.
  os.SetupOversampler(256, kBlock, 2, 2, kRate);
  os.SelectOversamplerFactor(factor);
  const auto input = Signal(kBlock);
  for (auto _ : state) {
    int count = 0;
    // Both channels are upsampled before either is downsampled; count, the upsampled length, comes
    // from the last call and serves both channels.
    for (int c = 0; c < 2; ++c) count = os.UpSample(c, input.data(), kBlock);
    for (int c = 0; c < 2; ++c) {
      // The upsampled block is copied into the downsampler's input, so that copy is part of each
      // measured round trip.
      std::copy(os.UpSampledBlock(c), os.UpSampledBlock(c) + count, os.DownSampleInput(c));
      benchmark::DoNotOptimize(os.DownSample(c, count));
    }
  }
  SetRealtime(state, kBlock);
}
// Factors 2, 4, 8 and so on up to 256, eight runs in all.
BENCHMARK(BM_OversamplerRoundTrip)->RangeMultiplier(2)->Range(2, 256);

// Both channels through the IIR split at the processing rate of the given factor.
void BM_IirCrossover(benchmark::State& state) {
  const int slope = static_cast<int>(state.range(0));
  const int factor = static_cast<int>(state.range(1));
  CrossoverBank left, right;
  for (CrossoverBank* bank : {&left, &right}) {
    ResetCrossoverBank(*bank);
    // Bands split at 150 Hz and 3 kHz, designed for the oversampled rate.
    SetupCrossoverBank(*bank, slope, 150.0, 3000.0, kRate * factor);
  }
  // kBlock times factor samples: one 48 kHz block's worth at the processing rate, which is why
  // SetRealtime is given kBlock.
  const auto input = Signal(static_cast<size_t>(kBlock * factor));
  for (auto _ : state) {
    double sum = 0.0;
    for (double x : input) {
      const CrossoverBands l = left.Split(slope, x);
      const CrossoverBands r = right.Split(slope, x);
      // Summing all six bands keeps every result of the split in use.
      sum += l.low + l.mid + l.high + r.low + r.mid + r.high;
    }
    benchmark::DoNotOptimize(sum);
  }
  SetRealtime(state, kBlock);
}
// Slopes 0 and 1 against factors 1, 4 and 16: six runs.
BENCHMARK(BM_IirCrossover)->ArgsProduct({{0, 1}, {1, 4, 16}});

// The same split with both channels worked through runs, as the three-band chain does, on each
// vector path (0 portable, 1 AVX2, 2 AVX-512) this processor runs.
void BM_IirCrossoverStereoRun(benchmark::State& state) {
  const int slope = static_cast<int>(state.range(0));
  const int factor = static_cast<int>(state.range(1));
  const auto path = static_cast<VectorPath>(state.range(2));
  if (!RunsVectorPath(path)) {
    state.SkipWithError("this processor lacks the instructions");
    return;
  }
  CrossoverBank left, right;
  for (CrossoverBank* bank : {&left, &right}) {
    ResetCrossoverBank(*bank);
    SetupCrossoverBank(*bank, slope, 150.0, 3000.0, kRate * factor);
  }
  const auto frames = static_cast<size_t>(kBlock * factor);
  const auto input = Signal(frames);
  std::array<std::vector<double>, 6> bands;
  for (auto& band : bands) band.resize(frames);
  const std::array<double*, 6> outputs{bands[0].data(), bands[1].data(), bands[2].data(),
                                       bands[3].data(), bands[4].data(), bands[5].data()};
  // Working storage for SplitStereoRun, allocated once outside the timed loop.
  const auto room = std::make_unique<CrossoverRunRoom>();
  for (auto _ : state) {
    // The same input feeds both channels.
    SplitStereoRun(path, left, right, slope, input.data(), input.data(), static_cast<int32_t>(frames), outputs, *room);
    benchmark::DoNotOptimize(bands[2][0]);
  }
  SetRealtime(state, kBlock);
}
// 18 combinations; any whose path this processor cannot run is skipped with an error.
BENCHMARK(BM_IirCrossoverStereoRun)->ArgsProduct({{0, 1}, {1, 4, 16}, {0, 1, 2}});

void BM_LinearPhaseCrossover(benchmark::State& state) {
  const int factor = static_cast<int>(state.range(0));
  auto crossover = std::make_unique<LinearPhaseCrossover>();
  crossover->Prepare(kRate, factor, kBlock);
  crossover->Build(1, 150.0, 3000.0);
  const auto left = Signal(static_cast<size_t>(kBlock * factor));
  const auto right = Signal(static_cast<size_t>(kBlock * factor));
  for (auto _ : state) {
    // The whole oversampled run of kBlock times factor frames is split in one call.
    crossover->Split(left.data(), right.data(), kBlock * factor);
    benchmark::DoNotOptimize(crossover->BandOutput(0)[0]);
  }
  SetRealtime(state, kBlock);
  // Bytes held by the crossover, in units of 10^6.
  state.counters["MB"] = static_cast<double>(crossover->BytesUsed()) / 1e6;
}
// Factors 1, 2, 4 and so on up to 256: nine runs.
BENCHMARK(BM_LinearPhaseCrossover)->RangeMultiplier(2)->Range(1, 256)->Unit(benchmark::kMicrosecond);

void BM_LinearPhaseKernelBuild(benchmark::State& state) {
  const int factor = static_cast<int>(state.range(0));
  auto crossover = std::make_unique<LinearPhaseCrossover>();
  crossover->Prepare(kRate, factor, kBlock);
  double f1 = 150.0;
  for (auto _ : state) {
    // Alternating between 150 and 151 Hz gives each Build a design that differs from the one
    // before it.
    f1 = f1 == 150.0 ? 151.0 : 150.0;
    crossover->Build(1, f1, 3000.0);
  }
}
// Multiplier 4 gives factors 1, 4, 16, 64 and 256.
BENCHMARK(BM_LinearPhaseKernelBuild)->RangeMultiplier(4)->Range(1, 256)->Unit(benchmark::kMillisecond);

void BM_LoudnessMeter(benchmark::State& state) {
  auto meter = std::make_unique<LoudnessMeter>();
  InitLoudnessMeter(*meter, kRate);
  const auto input = Signal(kBlock);
  for (auto _ : state)
    for (double x : input) ProcessLoudnessMeter(*meter, true, x, -x);
  SetRealtime(state, kBlock);
}
BENCHMARK(BM_LoudnessMeter);

} // namespace

// Whole-engine render: 60 s of 48 kHz stereo in blocks of 512, reported as times faster than real
// time.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ProcessingEngine.h"

using namespace ferrolith;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kSeconds = 60.0;

enum class Source { kTwoTones, kDrivenNoise };

void RenderOneMinute(benchmark::State& state, const GlobalSettings& settings, int osIndex = 0,
                     Source source = Source::kTwoTones) {
  ProcessingEngine engine;
  engine.SeedDriftGenerator(1);
  EngineSetup setup;
  setup.sampleRate = kRate;
  setup.maxBlockSize = kBlock;
  setup.osIndex = osIndex;
  engine.Prepare(setup, settings);

  // One second of a two-tone test signal, looped, so the render measures only the engine.
  const auto second = static_cast<std::size_t>(kRate);
  std::vector<double> sourceLeft(second);
  std::vector<double> sourceRight(second);
  uint32_t seed = 1u;
  double brownL = 0.0;
  double brownR = 0.0;
  for (std::size_t i = 0; i < second; ++i) {
    const double t = static_cast<double>(i) / kRate;
    if (source == Source::kTwoTones) {
      sourceLeft[i] = 1.2 * std::sin(2.0 * 3.14159265358979 * 110.0 * t);
      sourceRight[i] = 0.9 * std::sin(2.0 * 3.14159265358979 * 165.0 * t);
    } else {
      // Noise with a falling spectrum near full scale, then +12 dB: the peers' test file's drive.
      auto white = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
      };
      brownL = 0.9 * brownL + 0.3 * white();
      brownR = 0.9 * brownR + 0.3 * white();
      sourceLeft[i] = 4.0 * (0.5 * brownL + 0.15 * white());
      sourceRight[i] = 4.0 * (0.5 * brownR + 0.15 * white());
    }
  }
  std::vector<double> left(kBlock);
  std::vector<double> right(kBlock);
  std::vector<double> outLeft(kBlock);
  std::vector<double> outRight(kBlock);
  const double* in[2] = {left.data(), right.data()};
  double* out[2] = {outLeft.data(), outRight.data()};
  const int blocks = static_cast<int>(kSeconds * kRate / kBlock);
  BlockContext context;
  context.hasTransportTempo = false;

  for (auto _ : state) {
    std::size_t n = 0;
    for (int b = 0; b < blocks; ++b) {
      // The looped second copied in pieces: a division per sample here would cost a tenth of the
      // engine's time at 1x.
      for (std::size_t i = 0; i < kBlock;) {
        const std::size_t piece = std::min<std::size_t>(kBlock - i, second - n);
        std::copy_n(sourceLeft.begin() + static_cast<std::ptrdiff_t>(n), piece,
                    left.begin() + static_cast<std::ptrdiff_t>(i));
        std::copy_n(sourceRight.begin() + static_cast<std::ptrdiff_t>(n), piece,
                    right.begin() + static_cast<std::ptrdiff_t>(i));
        i += piece;
        n = (n + piece) % second;
      }
      engine.Process(in, out, 2, 2, kBlock, settings, context);
      benchmark::DoNotOptimize(outLeft.data());
    }
  }
  state.counters["x_realtime"] =
      benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["score_meter_MB"] = static_cast<double>(engine.ScoreMeterMemoryBytes()) / (1024.0 * 1024.0);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_EngineDefaults(benchmark::State& state) { RenderOneMinute(state, GlobalSettings{}); }
BENCHMARK(BM_EngineDefaults)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peers' comparison: noise driven into the default Tanh curve, so that the clip decisions
// are unpredictable.
void BM_EngineDrivenNoise(benchmark::State& state) {
  RenderOneMinute(state, GlobalSettings{}, 0, Source::kDrivenNoise);
}
BENCHMARK(BM_EngineDrivenNoise)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same at the factors the speed table compares (1x, 2x, 8x, 256x by index).
void BM_EngineDrivenNoiseOversampled(benchmark::State& state) {
  RenderOneMinute(state, GlobalSettings{}, static_cast<int>(state.range(0)), Source::kDrivenNoise);
}
BENCHMARK(BM_EngineDrivenNoiseOversampled)
    ->ArgName("osIndex")
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_EngineTubeAndFinisher(benchmark::State& state) {
  GlobalSettings settings;
  settings.finisherMode = 1;
  settings.dcBlockMode = 1;
  settings.clipStage[0].satPower = 1;
  settings.clipStage[0].satDrive_pct = 50.0;
  settings.clipStage[0].mode = 4;
  RenderOneMinute(state, settings);
}
BENCHMARK(BM_EngineTubeAndFinisher)->Unit(benchmark::kMillisecond)->UseRealTime();

// The saturator comparison: the driven noise through tube or tape saturation at 2x (the Calf
// Saturator always runs at 2x), the default Tanh curve after it.
void BM_EngineSaturation2x(benchmark::State& state) {
  GlobalSettings settings;
  settings.clipStage[0].satPower = 1;
  settings.clipStage[0].satDrive_pct = 50.0;
  settings.clipStage[0].satType = static_cast<int>(state.range(0));
  RenderOneMinute(state, settings, 1, Source::kDrivenNoise);
}
BENCHMARK(BM_EngineSaturation2x)
    ->ArgName("satType")
    ->Arg(kTubeWarm)
    ->Arg(kTapeWarm)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The three-band chain with the IIR split on the driven noise, at each oversampling index.
void BM_EngineMultiBand(benchmark::State& state) {
  GlobalSettings settings;
  settings.enableMultiBand = 1;
  RenderOneMinute(state, settings, static_cast<int>(state.range(0)), Source::kDrivenNoise);
}
BENCHMARK(BM_EngineMultiBand)
    ->ArgName("osIndex")
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_EngineOversampled(benchmark::State& state) {
  RenderOneMinute(state, GlobalSettings{}, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_EngineOversampled)
    ->ArgName("osIndex")
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

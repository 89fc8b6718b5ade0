// Whole-engine render: 60 s of 48 kHz stereo in blocks of 512 with default settings, reported as
// times faster than real time.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <vector>

#include "ProcessingEngine.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kSeconds = 60.0;

void RenderOneMinute(benchmark::State& state, const GlobalSettings& settings, int osIndex = 0) {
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
  for (std::size_t i = 0; i < second; ++i) {
    const double t = static_cast<double>(i) / kRate;
    sourceLeft[i] = 1.2 * std::sin(2.0 * 3.14159265358979 * 110.0 * t);
    sourceRight[i] = 0.9 * std::sin(2.0 * 3.14159265358979 * 165.0 * t);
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
      for (std::size_t i = 0; i < kBlock; ++i, n = (n + 1) % second) {
        left[i] = sourceLeft[n];
        right[i] = sourceRight[n];
      }
      engine.Process(in, out, 2, 2, kBlock, settings, context);
      benchmark::DoNotOptimize(outLeft.data());
    }
  }
  state.counters["x_realtime"] = benchmark::Counter(
      kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["score_meter_MB"] =
      static_cast<double>(engine.ScoreMeterMemoryBytes()) / (1024.0 * 1024.0);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_EngineDefaults(benchmark::State& state) { RenderOneMinute(state, GlobalSettings{}); }
BENCHMARK(BM_EngineDefaults)->Unit(benchmark::kMillisecond)->UseRealTime();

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

void BM_EngineOversampled(benchmark::State& state) {
  RenderOneMinute(state, GlobalSettings{}, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_EngineOversampled)->ArgName("osIndex")->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(1);

} // namespace

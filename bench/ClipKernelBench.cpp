// Per-sample cost of each clip curve and each saturation type through ClipUnit::ClipSample, and of
// each saturation type on a stereo pair through the block path the engine runs.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ClipUnit.h"

using namespace ferrolith;

namespace {

std::vector<double> TestSignal() {
  std::vector<double> signal(4096);
  for (std::size_t i = 0; i < signal.size(); ++i) {
    signal[i] = 1.3 * std::sin(0.013 * static_cast<double>(i)) * std::sin(0.0007 * static_cast<double>(i));
  }
  return signal;
}

ClipUnitSettings CurveSettings(int32_t curveType) {
  ClipUnitSettings s;
  s.curveType = curveType;
  s.ceilingP_dB = s.ceilingN_dB = -1.0;
  s.toneP_pct = s.toneN_pct = 60.0;
  s.advanced_pct = {20, 90, 10, 60, 20, 90, 10, 60};
  s.feedback_pct = 30.0;
  s.drive_pct = 60.0;
  s.saturationOn = false;
  s.saturationType = 0;
  return s;
}

void RunUnit(benchmark::State& state, const ClipUnitSettings& settings) {
  DriftGenerator drift(1);
  ClipUnit unit;
  unit.Reset(48000.0, drift);
  unit.Setup(settings, false);
  const auto signal = TestSignal();
  for (auto _ : state) {
    double sum = 0.0;
    for (double x : signal) sum += unit.ClipSample(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(signal.size()));
}

void BM_Curve(benchmark::State& state) { RunUnit(state, CurveSettings(static_cast<int32_t>(state.range(0)))); }
BENCHMARK(BM_Curve)
    ->ArgName("curve")
    ->Arg(kCurveTanh)
    ->Arg(kCurveSin)
    ->Arg(kCurveExp)
    ->Arg(kCurveClipPro)
    ->Arg(kCurveClipAdv)
    ->Arg(kCurveHardClip);

void BM_Saturation(benchmark::State& state) {
  ClipUnitSettings s = CurveSettings(kCurveHardClip);
  s.saturationOn = true;
  s.saturationType = static_cast<int32_t>(state.range(0));
  RunUnit(state, s);
}
BENCHMARK(BM_Saturation)->ArgName("type")->DenseRange(kTubeClean, kTapeDirty);

// A stereo pair in 512-sample blocks through ClipBlockPair: saturation at drive 50 % into the
// default curve (Tanh, tone 0), as a clip stage runs it. Items are samples of one channel.
void BM_SaturationPair(benchmark::State& state) {
  ClipUnitSettings s = CurveSettings(kCurveTanh);
  s.toneP_pct = s.toneN_pct = 0.0;
  s.ceilingP_dB = s.ceilingN_dB = 0.0;
  s.feedback_pct = static_cast<double>(state.range(1));
  s.drive_pct = 50.0;
  s.saturationOn = true;
  s.saturationType = static_cast<int32_t>(state.range(0));
  DriftGenerator drift(1);
  ClipUnit left;
  ClipUnit right;
  left.Reset(96000.0, drift);
  right.Reset(96000.0, drift);
  left.Setup(s, false);
  right.Setup(s, false);
  const auto signal = TestSignal();
  std::vector<double> outL(signal.size());
  std::vector<double> outR(signal.size());
  constexpr int32_t kBlock = 512;
  for (auto _ : state) {
    for (std::size_t start = 0; start < signal.size(); start += kBlock) {
      ClipUnit::ClipBlockPair(left, signal.data() + start, outL.data() + start, right, signal.data() + start,
                              outR.data() + start, kBlock);
    }
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(signal.size()));
}
BENCHMARK(BM_SaturationPair)->ArgNames({"type", "feedback"})->ArgsProduct({{kTubeWarm, kTapeWarm}, {0, 30}});

} // namespace

// Per-sample cost of each clip curve and each saturation type through ClipUnit::ClipSample.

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

} // namespace

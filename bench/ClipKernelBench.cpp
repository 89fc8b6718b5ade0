// Per-sample cost of each clip curve and each saturation type through ClipUnit::ClipSample, and of
// each saturation type and of the default curve with the stage's level envelopes on a stereo pair
// through the block path the engine runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "ClipUnit.h"
#include "PairLevelChains.h"
#include "PeakEnvelope.h"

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

// A stereo pair at 256 times 48 kHz in 512-sample blocks through ClipBlockPair at the default
// curve (Tanh, tone 0, no saturation) with the stage's three level envelopes of the pair's
// magnitudes (the larger one's and each side's, without hold), as the single-band stage runs
// them when oversampling: the curves, their score meters and the envelopes. Items are samples of
// one channel.
void BM_DefaultCurvePairWithLevels(benchmark::State& state) {
  constexpr double kRate = 256.0 * 48000.0;
  ClipUnitSettings s = CurveSettings(kCurveTanh);
  s.toneP_pct = s.toneN_pct = 0.0;
  s.ceilingP_dB = s.ceilingN_dB = 0.0;
  DriftGenerator drift(1);
  ClipUnit left;
  ClipUnit right;
  left.Reset(kRate, drift);
  right.Reset(kRate, drift);
  left.Setup(s, false);
  right.Setup(s, false);
  const auto inL = TestSignal();
  auto inR = inL;
  std::rotate(inR.begin(), inR.begin() + 1000, inR.end());
  for (double& x : inR) x *= 0.9;
  std::array<PeakEnvelope, 3> levels;
  for (PeakEnvelope& e : levels) e.Setup(0.0, std::pow(10.0, -1.0 / (0.5 * kRate)), 0);
  // The envelopes' first steps, after which they follow without hold.
  for (PeakEnvelope& e : levels) e.Process(0.5);
  PairLevelChains chains;
  chains.envelopes = {&levels[0], &levels[1], &levels[2]};
  std::vector<double> outL(inL.size());
  std::vector<double> outR(inL.size());
  constexpr int32_t kBlock = 512;
  for (auto _ : state) {
    for (std::size_t start = 0; start < inL.size(); start += kBlock) {
      ClipUnit::ClipBlockPair(left, inL.data() + start, outL.data() + start, right, inR.data() + start,
                              outR.data() + start, kBlock, &chains);
    }
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    benchmark::DoNotOptimize(levels[0].value);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inL.size()));
}
BENCHMARK(BM_DefaultCurvePairWithLevels);

} // namespace

// The meters alone, per value, on each vector path this processor runs: the envelope chains of a
// side, the four score meters of a stage (exact window and buckets), with the stage's level
// envelopes beside them, and the two loudness meters.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "LoudnessMeter.h"
#include "OutputMeterPass.h"
#include "PairLevelChains.h"
#include "PeakEnvelope.h"
#include "ScoreMeter.h"
#include "VectorPath.h"

using namespace ferrolith;

namespace {

constexpr int32_t kRun = 64;
// The runs the engine meters its output in.
constexpr int32_t kOutputRun = 512;
constexpr int32_t kValues = 48000;

std::vector<double> Noise(uint32_t seed) {
  std::vector<double> v(kValues);
  for (double& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<double>(seed >> 8) / 16777216.0;
  }
  return v;
}

// The stage's rate at 256x, and its level envelopes' release there.
constexpr double kOversampledRate = 256.0 * 48000.0;
double OversampledRelease() { return std::pow(10.0, -1.0 / (0.5 * kOversampledRate)); }

// Side c (1 or 2) of a stereo pair at 256 times 48 kHz: a slow sine with a little noise on its
// level, whose magnitude rises only now and then.
std::vector<double> SlowSine(int32_t c) {
  const std::vector<double> noise = Noise(7);
  std::vector<double> v(kValues);
  for (int32_t i = 0; i < kValues; ++i) {
    const double phase = 2.0 * 3.141592653589793 * 1000.0 * i / kOversampledRate + static_cast<double>(c);
    v[static_cast<std::size_t>(i)] = std::sin(phase) * (0.5 + 0.01 * noise[static_cast<std::size_t>(i)]);
  }
  return v;
}

bool SkipUnlessRuns(benchmark::State& state, VectorPath path) {
  if (RunsVectorPath(path)) return false;
  state.SkipWithError("this processor lacks the instructions");
  return true;
}

// range(0): the path (portable, AVX2, AVX-512); range(1): how many envelopes (5 on the stage side, 4 on the output side).
void BM_PeakEnvelopes(benchmark::State& state) {
  const auto path = static_cast<VectorPath>(state.range(0));
  if (SkipUnlessRuns(state, path)) return;
  const auto used = static_cast<int32_t>(state.range(1));
  std::array<PeakEnvelope, kMaxPeakEnvelopeLanes> envelopes;
  std::array<PeakEnvelope*, kMaxPeakEnvelopeLanes> pointers{};
  std::array<std::vector<double>, kMaxPeakEnvelopeLanes> values;
  for (std::size_t e = 0; e < envelopes.size(); ++e) {
    envelopes[e].Setup(e % 2 == 0 ? 0.0 : 0.5, 0.9999, e % 2 == 0 ? 0 : 4800);
    pointers[e] = &envelopes[e];
    values[e] = Noise(static_cast<uint32_t>(e + 1));
  }
  for (auto _ : state) {
    for (int32_t start = 0; start < kValues; start += kRun) {
      std::array<const double*, kMaxPeakEnvelopeLanes> v{};
      for (std::size_t e = 0; e < v.size(); ++e) v[e] = values[e].data() + start;
      ProcessPeakEnvelopeLanes(path, pointers.data(), v.data(), used, kRun);
    }
    benchmark::DoNotOptimize(envelopes[0].value);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_PeakEnvelopes)->ArgNames({"path", "envelopes"})->ArgsProduct({{0, 1, 2}, {4, 5}});

// The stage side's five envelopes as they run at 256 times 48 kHz: three levels without hold and
// two held peaks, following the magnitudes of SlowSine. range(0): the path.
void BM_StageEnvelopesOversampled(benchmark::State& state) {
  const auto path = static_cast<VectorPath>(state.range(0));
  if (SkipUnlessRuns(state, path)) return;
  std::array<PeakEnvelope, 5> envelopes;
  std::array<PeakEnvelope*, 5> pointers{};
  for (std::size_t e = 0; e < envelopes.size(); ++e) {
    envelopes[e].Setup(0.0, OversampledRelease(), e == 2 || e == 4 ? static_cast<int32_t>(2.0 * kOversampledRate) : 0);
    pointers[e] = &envelopes[e];
  }
  std::array<std::vector<double>, 3> values; // the larger magnitude, left, right
  for (std::size_t c = 1; c < 3; ++c) {
    values[c] = SlowSine(static_cast<int32_t>(c));
    for (double& v : values[c]) v = std::fabs(v);
  }
  values[0].resize(kValues);
  for (int32_t i = 0; i < kValues; ++i) {
    const auto k = static_cast<std::size_t>(i);
    values[0][k] = std::max(values[1][k], values[2][k]);
  }
  for (auto _ : state) {
    for (int32_t start = 0; start < kValues; start += kRun) {
      const double* larger = values[0].data() + start;
      const double* left = values[1].data() + start;
      const double* right = values[2].data() + start;
      const std::array<const double*, 5> v{larger, left, left, right, right};
      ProcessPeakEnvelopeLanes(path, pointers.data(), v.data(), 5, kRun);
    }
    benchmark::DoNotOptimize(envelopes[0].value);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_StageEnvelopesOversampled)->ArgName("path")->Arg(0)->Arg(1)->Arg(2);

// The four score meters of a stage at the rate of range(1) times 48 kHz (an exact window at 1x
// and 2x, buckets above) on the path range(0).
void BM_ScoreMeters(benchmark::State& state) {
  const auto path = static_cast<VectorPath>(state.range(0));
  if (SkipUnlessRuns(state, path)) return;
  std::array<ScoreMeter, 4> meters;
  std::array<std::vector<double>, 4> values;
  for (std::size_t e = 0; e < 4; ++e) {
    meters[e].Init(48000.0 * static_cast<double>(state.range(1)));
    meters[e].integrating = true;
    values[e] = Noise(static_cast<uint32_t>(e + 1));
  }
  for (auto _ : state) {
    for (int32_t start = 0; start < kValues; start += kRun) {
      const auto at = static_cast<std::size_t>(start);
      ScoreMeter::AddSamples(path, {&meters[0], &meters[1], &meters[2], &meters[3]},
                             {&values[0][at], &values[1][at], &values[2][at], &values[3][at]}, kRun);
    }
    benchmark::DoNotOptimize(meters[0].MomentaryMax());
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ScoreMeters)->ArgNames({"path", "factor"})->ArgsProduct({{0, 1, 2}, {1, 4, 8, 256}});

// A stage's four score meters at 256 times 48 kHz (windows of whole buckets) with the three level
// envelopes of its gained pair's magnitudes (the larger one's and each side's, without hold),
// following SlowSine as in BM_StageEnvelopesOversampled: stepped beside the meters (range(1) 1)
// or after them (0), on the path range(0).
void BM_StageMetersWithLevels(benchmark::State& state) {
  const auto path = static_cast<VectorPath>(state.range(0));
  if (SkipUnlessRuns(state, path)) return;
  std::array<ScoreMeter, 4> meters;
  std::array<std::vector<double>, 4> scores;
  for (std::size_t e = 0; e < 4; ++e) {
    meters[e].Init(kOversampledRate);
    meters[e].integrating = true;
    scores[e] = Noise(static_cast<uint32_t>(e + 1));
  }
  std::array<PeakEnvelope, 3> levels;
  for (PeakEnvelope& e : levels) e.Setup(0.0, OversampledRelease(), 0);
  const std::array<std::vector<double>, 2> gained{SlowSine(1), SlowSine(2)}; // left, right
  std::array<std::vector<double>, 3> magnitudes;                             // the larger, left, right
  for (auto& m : magnitudes) m.resize(kValues);
  for (std::size_t i = 0; i < kValues; ++i) {
    magnitudes[1][i] = std::fabs(gained[0][i]);
    magnitudes[2][i] = std::fabs(gained[1][i]);
    magnitudes[0][i] = std::max(magnitudes[1][i], magnitudes[2][i]);
  }
  // The envelopes' first steps, after which they follow without hold.
  for (std::size_t e = 0; e < 3; ++e) levels[e].Process(magnitudes[e][0]);
  PairLevelChains chains;
  chains.envelopes = {&levels[0], &levels[1], &levels[2]};
  const bool beside = state.range(1) != 0;
  for (auto _ : state) {
    for (int32_t start = 0; start < kValues; start += kRun) {
      const auto at = static_cast<std::size_t>(start);
      const std::array<ScoreMeter*, 4> m{&meters[0], &meters[1], &meters[2], &meters[3]};
      const std::array<const double*, 4> v{&scores[0][at], &scores[1][at], &scores[2][at], &scores[3][at]};
      if (beside) {
        chains.Begin(&gained[0][at], &gained[1][at], kRun);
        ScoreMeter::AddSamples(path, m, v, kRun, &chains);
        chains.Finish(path, kRun);
      } else {
        ScoreMeter::AddSamples(path, m, v, kRun);
        std::array<PeakEnvelope*, 3> e{&levels[0], &levels[1], &levels[2]};
        const std::array<const double*, 3> l{&magnitudes[0][at], &magnitudes[1][at], &magnitudes[2][at]};
        ProcessPeakEnvelopeLanes(path, e.data(), l.data(), 3, kRun);
      }
    }
    benchmark::DoNotOptimize(levels[0].value);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_StageMetersWithLevels)->ArgNames({"path", "beside"})->ArgsProduct({{0, 1, 2}, {0, 1}});

// The output stage's pass: four level envelopes, peaks, and the input and output loudness meters
// (K-weighting and momentary windows; the gated integration, which each 0.1 s hop runs over the
// stored blocks, is left out: over many iterations its store would fill to the hour a session
// reaches only after an hour), on the path range(0); range(1): the stage's five level envelopes
// stepped alongside as followers (1) or not (0).
void BM_OutputMeterPass(benchmark::State& state) {
  const auto path = static_cast<VectorPath>(state.range(0));
  if (SkipUnlessRuns(state, path)) return;
  LoudnessMeter in, out;
  InitLoudnessMeter(in, 48000.0);
  InitLoudnessMeter(out, 48000.0);
  std::array<PeakEnvelope, 4> levels;
  for (std::size_t e = 0; e < 4; ++e) levels[e].Setup(0.0, 0.9999, e % 2 == 0 ? 0 : 4800);
  // The stage's: the clip level, then a level and a held peak per side.
  std::array<PeakEnvelope, 5> followers;
  for (std::size_t e = 0; e < 5; ++e) followers[e].Setup(0.0, 0.9999, e == 2 || e == 4 ? 96000 : 0);
  double peakIn = 0.0, peakOut = 0.0;
  OutputMeters meters{{&levels[0], &levels[1], &levels[2], &levels[3]}, &in, &out, &peakIn, &peakOut};
  const std::vector<double> a = Noise(1), b = Noise(2), c = Noise(3), d = Noise(4), e = Noise(5);
  if (state.range(1) != 0) {
    meters.followers = {&followers[0], &followers[1], &followers[2], &followers[3], &followers[4]};
    meters.numFollowers = 5;
  }
  for (auto _ : state) {
    for (int32_t start = 0; start < kValues; start += kOutputRun) {
      const auto at = static_cast<std::size_t>(start);
      meters.followerValues = {&e[at], &c[at], &c[at], &d[at], &d[at]};
      MeterOutputPass(path, meters, &a[at], &b[at], &c[at], &d[at], kOutputRun, false);
    }
    benchmark::DoNotOptimize(out.momentary.mean);
  }
  FreeLoudnessMeter(in);
  FreeLoudnessMeter(out);
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_OutputMeterPass)->ArgNames({"path", "followers"})->ArgsProduct({{0, 1, 2}, {0, 1}});

// One 0.1 s hop of the gated integration with an hour of blocks stored, spread over range(0) dB
// below full scale: the oldest block leaves, a new one enters and the relative gate's sum is
// taken again.
void BM_LoudnessGateHop(benchmark::State& state) {
  const double spread_dB = static_cast<double>(state.range(0));
  IntegratedGate gate;
  AllocateIntegratedGate(gate);
  uint32_t seed = 7u;
  auto block = [&seed, spread_dB] {
    seed = seed * 1664525u + 1013904223u;
    return std::pow(10.0, -spread_dB / 10.0 * static_cast<double>(seed >> 8) / 16777216.0);
  };
  for (int32_t i = 0; i < IntegratedGate::kCapacity; ++i) UpdateIntegratedLoudness(gate, block());
  for (auto _ : state) {
    UpdateIntegratedLoudness(gate, block());
    benchmark::DoNotOptimize(gate.integratedLoudness);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoudnessGateHop)->ArgName("spread_dB")->Arg(40)->Arg(6);

} // namespace

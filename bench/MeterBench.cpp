// The meters alone, per value, on each vector path this processor runs: the envelope chains of a
// side, the four score meters of a stage (exact window and buckets) and the two loudness meters.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "PeakEnvelope.h"
#include "VectorPath.h"

using namespace ferrolith;

namespace {

constexpr int32_t kRun = 64;
constexpr int32_t kValues = 48000;

std::vector<double> Noise(uint32_t seed) {
  std::vector<double> v(kValues);
  for (double& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<double>(seed >> 8) / 16777216.0;
  }
  return v;
}

bool SkipUnlessRuns(benchmark::State& state, VectorPath path) {
  if (RunsVectorPath(path)) return false;
  state.SkipWithError("this processor lacks the instructions");
  return true;
}

// range(0): the path; range(1): how many envelopes (5 on the stage side, 4 on the output side).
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

} // namespace

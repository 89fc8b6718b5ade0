// The transcendental kernels of the tube and tape saturation alone, on each kernel path the
// processor runs, over runs of 64 samples as the run forms call them. Items are samples.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "SaturationModelKernels.h"

using namespace ferrolith;

namespace {

constexpr int32_t kRun = 64;
constexpr int32_t kRuns = 64;

// Accumulators of a driven signal and control values about those of the warm variants.
struct KernelInputs {
  std::vector<double> acc, a, b, out;
  KernelInputs() : acc(kRun * kRuns), a(kRun * kRuns), b(kRun * kRuns), out(kRun * kRuns) {
    for (std::size_t i = 0; i < acc.size(); ++i) {
      const double t = static_cast<double>(i);
      acc[i] = 2.5 * std::sin(0.013 * t) * std::sin(0.0007 * t + 0.3);
      const double level = 3.0 * std::fabs(std::sin(0.0011 * t));
      a[i] = 4.0 - level;
      b[i] = 9.0 - level - 0.3 * std::sin(0.002 * t);
    }
  }
};

void RunKernel(benchmark::State& state, bool tube) {
  const auto path = static_cast<SaturationKernelPath>(state.range(0));
  if (!SaturationKernelPathAvailable(path)) {
    state.SkipWithError("path not available on this processor");
    return;
  }
  KernelInputs in;
  for (auto _ : state) {
    for (int32_t k = 0; k < kRuns; ++k) {
      const int32_t o = k * kRun;
      if (tube) TubeRatioRun(path, &in.acc[o], &in.a[o], &in.b[o], 0.6542, &in.out[o], kRun);
      else TapeTermRun(path, &in.acc[o], &in.a[o], &in.b[o], 0.3, &in.out[o], kRun);
    }
    benchmark::DoNotOptimize(in.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRun * kRuns);
}

void BM_SaturationKernelTube(benchmark::State& state) { RunKernel(state, true); }
void BM_SaturationKernelTape(benchmark::State& state) { RunKernel(state, false); }
BENCHMARK(BM_SaturationKernelTube)->ArgName("path")->DenseRange(0, 2);
BENCHMARK(BM_SaturationKernelTape)->ArgName("path")->DenseRange(0, 2);

} // namespace

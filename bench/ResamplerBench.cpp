// The resampler alone: a stereo round trip (up, then down) of 512-sample blocks per factor, next
// to its multiply-add floor on one core. The floor is the time the folded half-band taps alone
// would take at this core's measured peak rate of multiply-adds (independent fused multiply-adds
// on the widest vectors the resampler's kernels use); "floor_fraction" is that time over the
// measured one (1 would be no time spent on anything but the taps' multiply-adds).
// "peak_GMAC_s" is the measured peak.

// The peak measurement's vectors stay inside functions built for their instruction set.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "HalfBandDesign.h"
#include "HalfBandKernel.h"
#include "Resampler.h"

namespace {

// This thread's processor time: on a busy machine the wall clock also counts the time others ran.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kChains = 12; // independent accumulators: enough to cover the latency of a multiply-add

// Multiply-adds per second of many rounds of kChains x width independent multiply-adds; Ops
// supplies the vector type and its steps.
template <typename Ops>
[[gnu::always_inline]] inline double PeakWith() {
  typename Ops::V acc[kChains];
  for (int c = 0; c < kChains; ++c) acc[c] = Ops::Set(1.0 + c * 1e-3);
  const typename Ops::V factor = Ops::Set(0.999999);
  const typename Ops::V addend = Ops::Set(1e-9);
  constexpr long kRounds = 2'000'000;
  const double start = ThreadSeconds();
  for (long r = 0; r < kRounds; ++r)
    for (int c = 0; c < kChains; ++c) acc[c] = Ops::MulAdd(acc[c], factor, addend);
  const double seconds = ThreadSeconds() - start;
  double sink = 0.0;
  for (int c = 0; c < kChains; ++c) sink += Ops::First(acc[c]);
  benchmark::DoNotOptimize(sink);
  return static_cast<double>(kRounds) * kChains * Ops::kWidth / seconds;
}

#pragma GCC push_options
#pragma GCC target("avx512f,avx2,fma")
struct Avx512Ops {
  using V = __m512d;
  static constexpr int kWidth = 8;
  static V Set(double x) { return _mm512_set1_pd(x); }
  static V MulAdd(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
  static double First(V v) { return _mm512_cvtsd_f64(v); }
};
double PeakAvx512() { return PeakWith<Avx512Ops>(); }
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,fma")
struct Avx2Ops {
  using V = __m256d;
  static constexpr int kWidth = 4;
  static V Set(double x) { return _mm256_set1_pd(x); }
  static V MulAdd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
  static double First(V v) { return _mm256_cvtsd_f64(v); }
};
double PeakAvx2() { return PeakWith<Avx2Ops>(); }
#pragma GCC pop_options

struct PortableOps {
  using V = double;
  static constexpr int kWidth = 1;
  static V Set(double x) { return x; }
  static V MulAdd(V a, V b, V c) { return a * b + c; }
  static double First(V v) { return v; }
};
double PeakPortable() { return PeakWith<PortableOps>(); }

// Measured next to each benchmark, so that both see the same share of a busy machine; the best
// of a few trials, since other work only ever slows one down.
double PeakMultiplyAddsPerSecond() {
  double best = 0.0;
  for (int trial = 0; trial < 3; ++trial) {
    switch (resampler::BestKernelPath()) {
      case resampler::KernelPath::kAvx512: best = std::max(best, PeakAvx512()); break;
      case resampler::KernelPath::kAvx2: best = std::max(best, PeakAvx2()); break;
      case resampler::KernelPath::kPortable: best = std::max(best, PeakPortable()); break;
    }
  }
  return best;
}

// Multiply-adds of the folded taps per base-rate sample, one channel, up and down: stage s
// filters 2^(s-1) samples per base-rate sample each way.
double MultiplyAddsPerSample(int factor) {
  double total = 0.0;
  for (int s = 1; (1 << s) <= factor; ++s)
    total += 2.0 * std::ldexp(1.0, s - 1) * resampler::HalfBandForStage(s).halfLength;
  return total;
}

// Walked as the engine walks an oversampled block: sub-blocks of 4096 oversampled samples.
void BM_ResamplerRoundTrip(benchmark::State& state) {
  const int factor = static_cast<int>(state.range(0));
  const int subBlock = std::clamp(4096 / factor, 1, kBlock);
  std::vector<double> input(kBlock);
  for (int i = 0; i < kBlock; ++i) input[static_cast<size_t>(i)] = 0.5 * std::sin(0.05 * i) + 0.2 * std::sin(0.9 * i);
  std::vector<double> wide(static_cast<size_t>(subBlock * factor));
  std::vector<double> narrow(static_cast<size_t>(subBlock + 1));
  Resampler up[2] = {{Resampler::Direction::kUp, factor, kBlock}, {Resampler::Direction::kUp, factor, kBlock}};
  Resampler down[2] = {{Resampler::Direction::kDown, factor, kBlock * factor},
                       {Resampler::Direction::kDown, factor, kBlock * factor}};
  const double start = ThreadSeconds();
  for (auto _ : state) {
    for (int offset = 0; offset < kBlock; offset += subBlock) {
      for (int c = 0; c < 2; ++c) {
        const int count = up[c].process(input.data() + offset, subBlock, wide.data());
        benchmark::DoNotOptimize(down[c].process(wide.data(), count, narrow.data()));
      }
    }
  }
  const double seconds = ThreadSeconds() - start;
  const double peak = PeakMultiplyAddsPerSecond();
  const double samples = static_cast<double>(state.iterations()) * kBlock;
  state.counters["x_realtime"] = samples / kRate / seconds;
  // The taps' multiply-adds of both channels at the peak rate, over the time measured.
  state.counters["peak_GMAC_s"] = peak * 1e-9;
  state.counters["floor_fraction"] = 2.0 * samples * MultiplyAddsPerSample(factor) / peak / seconds;
}
BENCHMARK(BM_ResamplerRoundTrip)->RangeMultiplier(2)->Range(2, 256)->Unit(benchmark::kMicrosecond);

} // namespace

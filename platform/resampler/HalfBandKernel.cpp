#include "HalfBandKernel.h"

namespace resampler {

namespace {

// Few taps, known when compiling: the whole sum per output in one pass.
template <int T>
void FoldedFixed(const double* __restrict taps, const double* __restrict stream, int n, double* __restrict acc) {
  constexpr int history = 2 * T - 1;
  double t[T];
  for (int i = 0; i < T; ++i) t[i] = taps[i];
  for (int j = 0; j < n; ++j) {
    double sum = 0.0;
    for (int i = 0; i < T; ++i) sum += t[i] * (stream[history + j - i] + stream[j + i]);
    acc[j] = sum;
  }
}

// Any number of taps: the loop over outputs innermost, so that it runs on whole vector
// registers, with acc[] resident in the first-level cache (callers keep n at a few hundred).
void FoldedAny(const double* __restrict taps, int halfLength, const double* __restrict stream, int n,
               double* __restrict acc) {
  const int history = 2 * halfLength - 1;
  for (int j = 0; j < n; ++j) acc[j] = 0.0;
  for (int i = 0; i < halfLength; ++i) {
    const double tap = taps[i];
    const double* __restrict newer = stream + history - i;
    const double* __restrict older = stream + i;
    for (int j = 0; j < n; ++j) acc[j] += tap * (newer[j] + older[j]);
  }
}

inline void FoldedBySize(const double* __restrict taps, int halfLength, const double* __restrict stream, int n,
                         double* __restrict acc) {
  switch (halfLength) {
    case 2: return FoldedFixed<2>(taps, stream, n, acc);
    case 3: return FoldedFixed<3>(taps, stream, n, acc);
    case 4: return FoldedFixed<4>(taps, stream, n, acc);
    case 5: return FoldedFixed<5>(taps, stream, n, acc);
    case 6: return FoldedFixed<6>(taps, stream, n, acc);
    case 7: return FoldedFixed<7>(taps, stream, n, acc);
    case 8: return FoldedFixed<8>(taps, stream, n, acc);
    default: return FoldedAny(taps, halfLength, stream, n, acc);
  }
}

// Built twice, for AVX2 with FMA and for the baseline, with every loop inlined into each.
__attribute__((flatten)) void FoldedBaseline(const double* taps, int halfLength, const double* stream, int n,
                                             double* acc) {
  FoldedBySize(taps, halfLength, stream, n, acc);
}

__attribute__((target("arch=x86-64-v3"), flatten)) void FoldedAvx2(const double* taps, int halfLength,
                                                                   const double* stream, int n, double* acc) {
  FoldedBySize(taps, halfLength, stream, n, acc);
}

using FoldedFunction = void (*)(const double*, int, const double*, int, double*);

// Chosen once at run time by a plain processor check rather than by an ifunc resolver, which
// runs before the sanitizer runtimes are ready and crashes programs built with them.
FoldedFunction ChooseFolded() {
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return avx2 ? FoldedAvx2 : FoldedBaseline;
}

} // namespace

void FoldedHalfBand(const double* __restrict taps, int halfLength, const double* __restrict stream, int n,
                    double* __restrict acc) {
  static const FoldedFunction folded = ChooseFolded();
  folded(taps, halfLength, stream, n, acc);
}

} // namespace resampler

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

} // namespace

// Built twice: for AVX2 with FMA and for the baseline; the loader picks the one the processor runs.
__attribute__((target_clones("arch=x86-64-v3", "default")))
void FoldedHalfBand(const double* __restrict taps, int halfLength, const double* __restrict stream,
                    int n, double* __restrict acc) {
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

} // namespace resampler

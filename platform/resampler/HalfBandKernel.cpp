#include "HalfBandKernel.h"

namespace resampler {

// Built twice: for AVX2 with FMA and for the baseline; the loader picks the one the processor runs.
__attribute__((target_clones("arch=x86-64-v3", "default")))
void FoldedHalfBand(const double* __restrict taps, int halfLength, const double* __restrict stream,
                    int n, double* __restrict acc) {
  const int history = 2 * halfLength - 1;
  for (int j = 0; j < n; ++j) acc[j] = 0.0;
  for (int i = 0; i < halfLength; ++i) {
    const double tap = taps[i];
    const double* __restrict newer = stream + history - i;
    const double* __restrict older = stream + i;
    for (int j = 0; j < n; ++j) acc[j] += tap * (newer[j] + older[j]);
  }
}

} // namespace resampler

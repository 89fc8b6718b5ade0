#pragma once
// In-place split-radix FFT of interleaved complex doubles (re, im, re, im, ...) for the sizes
// 2 .. 1,048,576. It never reorders into natural frequency order: the forward transform leaves
// its bins in the order its recursion produces (see FFTBinOfPosition) and the inverse takes that
// same order and returns time samples in natural order. Its users only multiply spectra element
// by element or take magnitudes, which do not care about the order, so the reordering pass is
// saved. Neither direction scales: inverse(forward(x)) = N x.

#include <cstdint>

namespace ferrolith {

constexpr int32_t kFFTMinSize = 2;
constexpr int32_t kFFTMaxSize = 1 << 20;

// Fills the process-wide twiddle tables once; later calls return at once. Safe from any thread.
void InitFFTTables();

// buffer: size complex values. inverse 0 = forward (negative exponent), else inverse. Sizes that
// are not a power of two in 2 .. 2^20 leave the buffer untouched. InitFFTTables must have run.
// On a thread working for a build that was abandoned, a large transform stops part-way by
// throwing PreparationAbandoned (PreparationStop.h); on any other thread it never throws.
void ComplexFFT(double* buffer, int32_t size, int32_t inverse);

// One pass of ComplexFFT's recursion, cut short, so that a long transform can be spread over
// several calls (SteppedFFT): butterflies first .. end - 1 of the size / 4 of the outermost pass
// of a transform of the given size (4 and up; the forward transform runs its pass before the
// three smaller transforms at offsets 0, size / 2 and 3 size / 4 complex values, the inverse
// after them). The butterflies are ComplexFFT's own, so the results are the same bit for bit.
void ComplexFFTPass(double* buffer, int32_t size, int32_t inverse, int32_t first, int32_t end);

// Which frequency bin the forward transform leaves at position p of a transform of the given size.
int32_t FFTBinOfPosition(int32_t position, int32_t size);

} // namespace ferrolith

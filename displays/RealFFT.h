#pragma once
// In-place forward transform of n real samples (n a power of two, at least 4), single
// precision, unscaled: the packed real transform built on a radix-2 complex transform of n/2
// points. Afterwards data[2k], data[2k+1] hold bin k (k = 0 .. n/2-1) as X_k = sum x_j
// exp(+2 pi i k j / n), bin 0 with a zero imaginary part, and data[n], data[n+1] hold the
// Nyquist bin (real, 0). `data` holds n + 2 floats.

namespace ferrolith::displays {

void RealFFT(float* data, int n);

} // namespace ferrolith::displays

#pragma once
// The inner loop every half-band stage spends its time in: the folded symmetric FIR over a
// linear buffer that holds 2T - 1 samples of history followed by the new samples.

namespace resampler {

// acc[j] = sum over i < T of taps[i] * (stream[2T - 1 + j - i] + stream[j + i]), j = 0 .. n-1.
// The loop over j is innermost so that it runs on whole vector registers; the taps loop stays
// outside with acc[] resident in the first-level cache (callers keep n at a few hundred).
void FoldedHalfBand(const double* taps, int halfLength, const double* stream, int n, double* acc);

} // namespace resampler

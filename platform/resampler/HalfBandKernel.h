#pragma once
// The inner loops every half-band stage spends its time in: the folded symmetric FIR over a
// linear buffer that holds 2T - 1 samples of history followed by the new samples, with the stage's
// output written straight from the registers that summed it.
//
// Three builds of the same sums, chosen once by the processor: AVX-512, AVX2 with FMA, and a
// portable one. The vector builds keep blocks of outputs in registers across all taps and fuse
// each multiply and add, so their outputs may differ from the portable build's in the last bits
// (the taps are summed in the same order).

namespace resampler {

enum class KernelPath { kPortable = 0, kAvx2 = 1, kAvx512 = 2 };

// The widest path this processor runs, and whether it runs a given one.
KernelPath BestKernelPath();
bool KernelPathAvailable(KernelPath path);

// For j = 0 .. n-1, with folded(j) = sum over i < T of taps[i] * (stream[2T - 1 + j - i] + stream[j + i]):
// up-sampling writes out[2j] = folded(j) and out[2j + 1] = stream[j + T] (the centre tap, 1/2
// doubled by the up-sampling gain); before: how many samples before stream may be read (so that
// loads may start on whole cache lines);
void HalfBandUp(KernelPath path, const double* taps, int halfLength, const double* stream, int before, int n,
                double* out);
// down-sampling writes out[j] = (folded(j) + centre[j]) / 2.
void HalfBandDown(KernelPath path, const double* taps, int halfLength, const double* stream, int before,
                  const double* centre, int n, double* out);

// The same n outputs (n even) split into pairs as SplitPairs would split them, so that a stage
// can write straight into the two streams of the next one.
void HalfBandDownSplit(KernelPath path, const double* taps, int halfLength, const double* stream, int before,
                       const double* centre, int n, int phase, double* first, double* second);

// The same n outputs (n even), and split the same way, read straight from interleaved pairs
// rather than from two streams: output j's filtered samples are pairs[2 (j + i) + phase]
// (i = 0 .. 2T - 1) and its centre sample pairs[2 (j + T - 1 + phase) + 1 - phase], reading
// n + 2T - 1 pairs; pairsBefore pairs before them may be read too. Only where DownPairsAvailable.
bool DownPairsAvailable(KernelPath path, int halfLength);
void HalfBandDownPairsSplit(KernelPath path, const double* taps, int halfLength, const double* pairs, int pairsBefore,
                            int n, int phase, int nextPhase, double* first, double* second);

// Splits n pairs: first[j] = input[2j + phase], second[j] = input[2j + 1 - phase] (phase 0 or 1).
void SplitPairs(KernelPath path, const double* input, int n, int phase, double* first, double* second);

} // namespace resampler

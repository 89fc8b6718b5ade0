#pragma once
// The default curve (Tanh at a tone low enough for its series everywhere below the ceiling, no
// saturation) over a run of samples, as vectors of the widest instruction set the processor
// runs: eight samples at a time with AVX-512, four with AVX2, two on the portable path. Every
// path gives ClipCurve::Apply's result for each sample bit for bit (the same steps, no fused
// multiply-adds), with the values the unit's two score meters take.

#include <cstdint>

#include "ClipCurve.h"
#include "VectorPath.h"

namespace ferrolith {

struct PairLevelChains;

// Whether ClipSeriesTanhRun serves curve: Tanh, a positive ceiling and a steepness within the
// series' reach.
bool ServesSeriesTanh(const ClipCurve& curve);

// For each of count samples (non-finite ones as silence): out the curve's output, clipValues 1
// where it clipped else 0, amountValues the distance the curve moved a sample it did not clip.
// On the widest path the processor runs, or on the path given.
void ClipSeriesTanhRun(const ClipCurve& curve, const double* in, double* out, double* clipValues, double* amountValues,
                       int32_t count);
void ClipSeriesTanhRun(VectorPath path, const ClipCurve& curve, const double* in, double* out, double* clipValues,
                       double* amountValues, int32_t count);

// ClipSeriesTanhRun on the AVX2 path for the two curves of a stereo pair, with the pair's level
// chains (begun on the count samples of inL and inR) stepped beside them. The chains wait on their
// own last levels and the curves on nothing: side by side, the processor runs the curves' steps
// while the chains wait, where the chains alone would leave it mostly idle. The same results as
// ClipSeriesTanhRun for each curve and the chains' own steps.
void ClipSeriesTanhPairRunAvx2(const ClipCurve& left, const double* inL, double* outL, double* clipL, double* amountL,
                               const ClipCurve& right, const double* inR, double* outR, double* clipR, double* amountR,
                               int32_t count, PairLevelChains& chains);

} // namespace ferrolith

#pragma once
// The base-rate output stage's value-by-value chores (the input copies, the guard against
// non-finite output, the bypass mix at rest, the spectrum feed, the stage's level values) in
// vectors as wide as the processor offers. Each value is worked on alone, so every path gives the
// portable one's results bit for bit.

#include <cstdint>

#include "VectorPath.h"

namespace ferrolith {

// to[i] = from[i] where finite, else 0 (dspmath::Finite); from may be to.
void CopyFinite(VectorPath path, const double* from, double* to, int32_t count);

// Whether every one of the count values is finite.
bool AllFinite(VectorPath path, const double* values, int32_t count);

// The bypass crossfade with its ramp at rest at b: the wet value becomes
// dry * dryGain * (1 - b) + wet * b, the dry part first where dryFirst, else last.
void MixDryAtRest(VectorPath path, const double* dry, double* wet, int32_t count, double dryGain, double b,
                  bool dryFirst);

// to[i] = float(0.5 * (a[i] + b[i])).
void HalfSumsAsFloats(VectorPath path, const double* a, const double* b, float* to, int32_t count);

// |left|, |right| and the larger of the two (std::max) for each value.
void Magnitudes(VectorPath path, const double* left, const double* right, double* leftOut, double* rightOut,
                double* largerOut, int32_t count);

} // namespace ferrolith

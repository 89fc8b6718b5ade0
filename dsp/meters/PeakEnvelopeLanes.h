#pragma once
// Up to eight peak envelopes stepped together in one pass over their values, one envelope per
// lane of a vector: 4-wide vectors where the processor has AVX2 (or AVX-512), 2-wide portable
// ones elsewhere, side by side in the same loop. Each envelope is a chain of steps that waits on its own
// last value, so the lanes and the vectors of one pass run in the time of one chain. Two kinds of
// envelope leave the lanes for shortcuts: a held peak whose hold cannot run out within the run
// (one maximum over the run), and an instant rise without hold (a shorter scalar chain). The same
// results as PeakEnvelope::Process on every path.

#include <cstdint>

#include "VectorPath.h"

namespace ferrolith {

struct PeakEnvelope;

constexpr int32_t kMaxPeakEnvelopeLanes = 8;

// Each envelopes[e], e < numEnvelopes (1 to kMaxPeakEnvelopeLanes), takes count values from
// values[e]; on the widest path the processor runs, or on the path given.
void ProcessPeakEnvelopeLanes(PeakEnvelope* const* envelopes, const double* const* values, int32_t numEnvelopes,
                              int32_t count);
void ProcessPeakEnvelopeLanes(VectorPath path, PeakEnvelope* const* envelopes, const double* const* values,
                              int32_t numEnvelopes, int32_t count);

// The magnitudes of a run of a stereo pair: each side's largest, the least of both, and whether
// all are finite (the largest and least are meaningful only then).
struct PairMagnitudes {
  double largestLeft = 0.0;
  double largestRight = 0.0;
  double smallest = 0.0;
  bool finite = true;
};
PairMagnitudes SummarizePairMagnitudes(VectorPath path, const double* left, const double* right, int32_t count);

} // namespace ferrolith

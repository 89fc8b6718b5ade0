#pragma once
// Four peak envelopes stepped together, one per lane of a 4-wide vector where the processor has
// AVX2: the same steps and results as PeakEnvelope::Process, with fewer instructions per value.

#include <cstdint>

namespace ferrolith {

struct PeakEnvelope;

// Each envelopes[e] takes count values from values[e].
void ProcessPeakEnvelopeLanes(PeakEnvelope* const* envelopes, const double* const* values, int32_t count);

} // namespace ferrolith

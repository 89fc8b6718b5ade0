#pragma once
// Four score meters stepped together, one per lane of a 4-wide vector where the
// processor has AVX2 (or AVX-512, whose 8-wide vectors four meters would not fill): the same steps and results as ScoreMeter::AddSamples, with fewer
// instructions per value. The stage's two clip units feed four such meters at every
// oversampled sample.

#include <array>
#include <cstdint>

#include "VectorPath.h"

namespace ferrolith {

class ScoreMeter;
struct PairLevelChains;

// Each meters[e] takes count values from values[e], and chains (if not null, begun on count
// samples) take their steps beside them. False, with nothing taken, unless the four are distinct,
// prepared, alike in configuration and in step (the same position in their buckets, rings and
// hops), and path is a vector path (AVX2 or AVX-512) the processor runs.
bool AddScoreMeterLanes(VectorPath path, const std::array<ScoreMeter*, 4>& meters,
                        const std::array<const double*, 4>& values, int32_t count, PairLevelChains* chains = nullptr);

} // namespace ferrolith

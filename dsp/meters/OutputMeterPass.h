#pragma once
// The meters of the base-rate output stage in one pass over a run of samples: the output's four
// level envelopes (and any more envelopes given, with values of their own), the sample peaks of
// the dry input and the output, and the K-weighting and momentary windows of both loudness meters. Each of these waits on its own previous state from
// sample to sample; stepped in one loop their chains overlap instead of following one another.
// Results are those of stepping each meter alone, bit for bit, on every path.

#include <array>
#include <cstdint>

#include "LoudnessMeter.h"
#include "PeakEnvelope.h"
#include "PeakEnvelopeLanes.h"
#include "VectorPath.h"

namespace ferrolith {

struct OutputMeters {
  // Fed |wet left|, |wet left|, |wet right|, |wet right|.
  std::array<PeakEnvelope*, 4> levels{};
  LoudnessMeter* loudnessIn = nullptr;  // fed the dry pair
  LoudnessMeter* loudnessOut = nullptr; // fed the wet pair
  double* peakIn = nullptr;             // largest |dry| so far
  double* peakOut = nullptr;            // largest |wet| so far
  // More envelopes stepped in the same pass, each over count values of its own: the stage's
  // level envelopes, whose chains overlap the output meters' instead of running on their own.
  std::array<PeakEnvelope*, kMaxPeakEnvelopeLanes> followers{};
  std::array<const double*, kMaxPeakEnvelopeLanes> followerValues{};
  int32_t numFollowers = 0; // up to kMaxPeakEnvelopeLanes
};

// count samples of the latency-aligned dry input and the output; the loudness integrates only
// while measuring. The two loudness meters must be distinct and prepared.
void MeterOutputPass(const OutputMeters& meters, const double* dryL, const double* dryR, const double* wetL,
                     const double* wetR, int32_t count, bool measuring);
void MeterOutputPass(VectorPath path, const OutputMeters& meters, const double* dryL, const double* dryR,
                     const double* wetL, const double* wetR, int32_t count, bool measuring);

} // namespace ferrolith

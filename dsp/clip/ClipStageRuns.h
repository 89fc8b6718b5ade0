#pragma once
// The clip stage's per-sample work around its clip units over a run of samples, as vectors of the
// widest instruction set the processor runs: the encode into the channels the units see with the
// input gain, and the mix, unity and output gains and decode back to left and right. Every path
// gives the portable one's results bit for bit (the same operations in the same order, no fused
// multiply-adds).

#include <cstdint>

#include "VectorPath.h"

namespace ferrolith {

// For each of count samples: qL and qR the channels the units see in processing mode (a
// ProcessingMode), gainedL and gainedR those times gIn. In stereo qL and qR are left as they are:
// the channels are the input's.
void EncodeStageRun(VectorPath path, int32_t mode, const double* inL, const double* inR, double* qL, double* qR,
                    double* gainedL, double* gainedR, double gIn, int32_t count);

// What a steady run mixes and puts out with the units' output.
struct StageRunMix {
  double wet = 1.0; // the mix, 0 to 1
  bool unity = false;
  double gIn = 1.0;
  double gOut = 1.0;
};

// Whether the mix in processing mode gives the units' output back unchanged, as the stage's output
// too (stereo, fully wet, no unity gain, an output gain of 1: the defaults), so that the run needs
// no mix: x * 0 + y * 1 is y, but for a negative zero that may come back positive, which no one
// hears and no meter shows.
bool MixGivesUnitsOutput(int32_t mode, const StageRunMix& mix);

// For each of count samples: mixed (which arrives holding the units' inputs, as EncodeStageRun
// left them; in stereo they are read from the input) becomes the mix of them with the units'
// output out; out becomes the mix with the unity and output gains; decoded
// the whole stage's output, left and right, in processing mode.
void MixAndDecodeStageRun(VectorPath path, int32_t mode, const double* inL, const double* inR, double* mixedL,
                          double* mixedR, double* outL, double* outR, double* decodedL, double* decodedR,
                          const StageRunMix& mix, int32_t count);

} // namespace ferrolith

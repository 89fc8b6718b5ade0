#pragma once
// The scratch the chains' runs write block after block. The engine holds it on the heap, written
// when the engine is made, rather than on the stack: there, switching multiband or the monitor on
// would make fresh stack pages resident on the host's audio thread the first time that chain ran
// on it.

#include <array>
#include <cstdint>

#include "ClipStage.h"
#include "CrossoverBank.h"

namespace ferrolith {

struct ChainRunRoom {
  static constexpr int kNumBands = 3;
  // Shorter than the stage's longest: the bands' runs, their split and the stage runs the meters
  // read stay in the first-level cache together.
  static constexpr int32_t kBandRun = 64;
  static_assert(kBandRun <= ClipStage::Run::kLength);
  // The IIR split works through several band runs at once: it sets up its vectors once per call,
  // and the cascades that follow one another overlap only inside a call.
  static constexpr int32_t kSplitLength = 4 * kBandRun;

  ClipStage::Run metered;   // the run the meters and the monitor read: single band's, or the selected band's
  ClipStage::Run unmetered; // the other bands'
  // Single band's decoded pair where it does not go straight to the output.
  std::array<std::array<double, ClipStage::Run::kLength>, 2> decoded;
  // Band k of channel c at index 2k + c: the IIR split's output, and the active stages' output.
  std::array<std::array<double, kSplitLength>, 2 * kNumBands> split;
  std::array<std::array<double, kBandRun>, 2 * kNumBands> processed;
  CrossoverRunRoom crossover;
  // The output's runs through the meters, and the dry samples delayed to match them: as long as a
  // common host block, since each call into the meters sets their states up again.
  static constexpr int32_t kOutputRun = 512;
  std::array<std::array<double, kOutputRun>, 2> delayedDry;
};

} // namespace ferrolith

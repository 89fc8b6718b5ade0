#pragma once
// An engine for the tests that play it: prepared for a rate, a host block length and a factor with
// the settings given, and fed the same tone block after block.

#include <array>
#include <cmath>
#include <cstdint>

#include "ProcessingEngine.h"

namespace ferrolith {

template <int32_t kBlock>
struct ToneEngine {
  ToneEngine(double rate, int32_t osIndex, const GlobalSettings& given) : settings(given) {
    EngineSetup setup;
    setup.sampleRate = rate;
    setup.maxBlockSize = kBlock;
    setup.osIndex = osIndex;
    engine.Prepare(setup, settings);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5 * std::sin(0.01 * static_cast<double>(i));
  }
  // One block of the tone in both channels.
  void Block() {
    const double* in[2] = {tone.data(), tone.data()};
    double* out[2] = {left.data(), right.data()};
    engine.Process(in, out, 2, 2, kBlock, settings, context);
  }

  GlobalSettings settings;
  BlockContext context;
  ProcessingEngine engine;
  std::array<double, kBlock> tone{};
  std::array<double, kBlock> left{};
  std::array<double, kBlock> right{};
};

} // namespace ferrolith

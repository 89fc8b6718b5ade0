#pragma once
// Renders the project's own demo signal through the plug-in and measures what changed.

#include <string>

#include "RenderOptions.h"
#include "SignalLevels.h"

namespace ferrolith::render {

struct DemoResult {
  double sampleRate = 0.0;
  double seconds = 0.0;
  int latencySamples = 0;
  SignalLevels input{};
  SignalLevels output{}; // latency-aligned with the input, the plug-in's delay left out
};

constexpr double kDemoSampleRate = 48000.0;
constexpr double kDemoSeconds = 4.0;

// Writes the rendered demo to options.output as a 32-bit float WAV file. False with `error` set
// on any failure.
bool RenderDemo(const RenderOptions& options, const std::string& bundle, DemoResult& result, std::string& error);

} // namespace ferrolith::render

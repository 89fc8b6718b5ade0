#pragma once
// Renders an audio file through the plug-in of a bundle and reports latency and peak.

#include <string>

#include "RenderOptions.h"

namespace ferrolith::render {

struct RenderResult {
  int latencySamples = 0;
  double peakDbfs = 0.0; // -infinity for silence
  long long frames = 0;
  double processingSeconds = 0.0; // time spent inside the plug-in's process calls alone
};

// False with `error` set on any failure; the output file is then incomplete or absent.
bool Render(const RenderOptions& options, const std::string& bundle, RenderResult& result, std::string& error);

} // namespace ferrolith::render

// ferrolith-render IN OUT [--set NAME=VALUE ...] [--offline] [--block N] [--bundle PATH]:
// renders an audio file through the plug-in and prints the reported latency and the output's
// peak level.

#include <cmath>
#include <cstdio>
#include <iostream>

#include "DefaultBundle.h"
#include "Renderer.h"

int main(int argc, char** argv) {
  using namespace ferrolith::render;
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(argc, argv, options, error)) {
    std::cerr << "ferrolith-render: " << error << "\n" << kRenderUsage;
    return 2;
  }
  const std::string bundle =
    options.bundle.empty() ? ferrolith::host::DefaultBundlePath(FERROLITH_BUILD_BUNDLE) : options.bundle;
  RenderResult result;
  if (!Render(options, bundle, result, error)) {
    std::cerr << "ferrolith-render: " << error << "\n";
    return 1;
  }
  std::printf("Rendered %lld frames through %s\n", result.frames, bundle.c_str());
  std::printf("Latency: %d samples\n", result.latencySamples);
  if (std::isinf(result.peakDbfs)) std::printf("Peak: -inf dBFS\n");
  else std::printf("Peak: %.2f dBFS\n", result.peakDbfs);
  return 0;
}

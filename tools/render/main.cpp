// ferrolith-render IN OUT [--preset NAME] [--set NAME=VALUE ...] [--offline] [--block N] [--bundle PATH]:
// renders an audio file through the plug-in and prints the reported latency and the output's
// peak level.
// ferrolith-render --demo OUT [the same options]: renders the built-in demo signal instead and
// prints how its peak and RMS level changed.

#include <cmath>
#include <cstdio>
#include <iostream>

#include "DefaultBundle.h"
#include "DemoRender.h"
#include "Renderer.h"

namespace {

using namespace ferrolith::render;

void PrintDb(const char* label, double db) {
  if (std::isinf(db)) std::printf("%s -inf", label);
  else std::printf("%s %7.2f", label, db);
}

void PrintLevels(const char* name, const SignalLevels& levels) {
  std::printf("%-8s", name);
  PrintDb("peak", levels.peakDbfs);
  PrintDb(" dBFS   RMS", levels.rmsDbfs);
  std::printf(" dBFS\n");
}

int Demo(const RenderOptions& options, const std::string& bundle) {
  DemoResult result;
  std::string error;
  if (!RenderDemo(options, bundle, result, error)) {
    std::cerr << "ferrolith-render: " << error << "\n";
    return 1;
  }
  std::printf("Rendered %.1f s of the demo drum loop (%.0f Hz stereo) through %s\n", result.seconds, result.sampleRate,
              bundle.c_str());
  std::printf("Setting: %s%s\n", options.preset.empty() ? "defaults" : "factory preset ", options.preset.c_str());
  std::printf("Latency: %d samples\n", result.latencySamples);
  PrintLevels("Input", result.input);
  PrintLevels("Output", result.output);
  std::printf("Change  peak %+7.2f dB     RMS %+7.2f dB\n", result.output.peakDbfs - result.input.peakDbfs,
              result.output.rmsDbfs - result.input.rmsDbfs);
  std::printf("Wrote %s\n", options.output.c_str());
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(argc, argv, options, error)) {
    std::cerr << "ferrolith-render: " << error << "\n" << kRenderUsage;
    return 2;
  }
  const std::string bundle =
      options.bundle.empty() ? ferrolith::host::DefaultBundlePath(FERROLITH_BUILD_BUNDLE) : options.bundle;
  if (options.demo) return Demo(options, bundle);
  RenderResult result;
  if (!Render(options, bundle, result, error)) {
    std::cerr << "ferrolith-render: " << error << "\n";
    return 1;
  }
  std::printf("Rendered %lld frames through %s\n", result.frames, bundle.c_str());
  std::printf("Latency: %d samples\n", result.latencySamples);
  std::printf("Processing: %.4f s\n", result.processingSeconds);
  if (std::isinf(result.peakDbfs)) std::printf("Peak: -inf dBFS\n");
  else std::printf("Peak: %.2f dBFS\n", result.peakDbfs);
  return 0;
}

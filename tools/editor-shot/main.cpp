// ferrolith-editor-shot [--out FILE.png] [--scale S] [--set NAME=VALUE ...] [--bundle PATH]:
// renders the plug-in's editor headless through its VST3 view and writes it as a PNG picture.

#include <cstdio>
#include <iostream>

#include "DefaultBundle.h"
#include "EditorShot.h"

int main(int argc, char** argv) {
  using namespace ferrolith::editorshot;
  ShotOptions options;
  std::string error;
  if (!ParseShotOptions(argc, argv, options, error)) {
    std::cerr << "ferrolith-editor-shot: " << error << "\n" << kShotUsage;
    return 2;
  }
  const std::string bundle =
      options.bundle.empty() ? ferrolith::host::DefaultBundlePath(FERROLITH_BUILD_BUNDLE) : options.bundle;
  ShotResult result;
  if (!RenderEditorShot(options, bundle, result, error)) {
    std::cerr << "ferrolith-editor-shot: " << error << "\n";
    return 1;
  }
  std::printf("Wrote %s (%d x %d pixels) from %s\n", options.output.c_str(), result.width, result.height,
              bundle.c_str());
  return 0;
}

#pragma once
// Loads a bundle, applies parameter values the way a host does, and has the editor view render
// itself headless to a PNG picture.

#include <string>

#include "ShotOptions.h"

namespace ferrolith::editorshot {

struct ShotResult {
  int width = 0, height = 0; // pixels of the written picture
};

bool RenderEditorShot(const ShotOptions& options, const std::string& bundle, ShotResult& result, std::string& error);

} // namespace ferrolith::editorshot

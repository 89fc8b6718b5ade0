#pragma once
// The editor's pictures by name: "knob" (or "knob.svg") reads knob.svg from the resources. Each
// picture is loaded on first use and shared by every control that asks for it, so any region of
// the layout can ask for what it needs in any order. A picture that fails to load comes back
// empty (controls draw nothing for it) and is reported once.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "EditorVocabulary.h"
#include "ISVG.h"

namespace iplug::igraphics {
class IGraphics;
} // namespace iplug::igraphics

namespace ferrolith::editor {

class PictureCache {
public:
  explicit PictureCache(IGraphics& graphics) : mGraphics(graphics) {}

  ISVG Get(std::string_view name);
  // File names of the pictures that failed to load, in the order they were asked for.
  const std::vector<std::string>& Failures() const { return mFailures; }

private:
  IGraphics& mGraphics;
  std::map<std::string, ISVG, std::less<>> mPictures;
  std::vector<std::string> mFailures;
};

} // namespace ferrolith::editor

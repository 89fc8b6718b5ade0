/*
 * Loads each picture from the resources once, by file name, and keeps the result, valid or not,
 * for every later request.
 */
#include "PictureCache.h"

#include <cstdio>

#include "EditorVocabulary.h"
#include "IGraphics.h"

namespace ferrolith::editor {

namespace {
std::string FileName(std::string_view name) {
  constexpr std::string_view kExtension = ".svg";
  std::string file(name);
  // "knob" and "knob.svg" map to the same key.
  if (!name.ends_with(kExtension)) file += kExtension;
  return file;
}
} // namespace

ISVG PictureCache::Get(std::string_view name) {
  const std::string file = FileName(name);
  if (auto it = mPictures.find(file); it != mPictures.end()) return it->second;
  ISVG svg = mGraphics.LoadSVG(file.c_str(), "px", 72.f);
  if (!svg.IsValid()) {
    mFailures.push_back(file);
    std::fprintf(stderr, "Ferrolith: the picture %s could not be loaded from %s\n", file.c_str(),
                 mGraphics.GetResourcePath().c_str());
  }
  // Failures are stored too, so a missing picture is logged and listed once.
  mPictures.emplace(file, svg);
  return svg;
}

} // namespace ferrolith::editor

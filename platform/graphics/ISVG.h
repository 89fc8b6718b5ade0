#pragma once
// A loaded SVG picture: a shared handle into the graphics' picture cache and the picture's
// size in points (72 dots per inch).

#include <memory>

namespace iplug::igraphics {

class SVGDocument;

struct ISVG {
  std::shared_ptr<SVGDocument> doc;
  float width = 0.f;
  float height = 0.f;

  bool IsValid() const { return doc != nullptr; }
};

} // namespace iplug::igraphics

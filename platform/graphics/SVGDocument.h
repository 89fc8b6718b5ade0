#pragma once
// One parsed SVG file, drawn scaled into a rectangle.

#include <memory>
#include <string>

typedef struct _cairo cairo_t;
typedef struct _RsvgHandle RsvgHandle;

namespace iplug::igraphics {

class SVGDocument {
public:
  // Nullptr when the file is missing or no SVG. The size is in points at the given resolution.
  static std::shared_ptr<SVGDocument> Load(const std::string& path, float dpi, float& width, float& height);
  explicit SVGDocument(RsvgHandle* handle) : mHandle(handle) {}
  ~SVGDocument();
  SVGDocument(const SVGDocument&) = delete;
  SVGDocument& operator=(const SVGDocument&) = delete;

  void Render(cairo_t* cr, double x, double y, double w, double h) const;

private:
  RsvgHandle* mHandle;
};

} // namespace iplug::igraphics

#pragma once
// Pictures rasterised once per pixel size: drawing an SVG from its document costs far more than
// copying pixels, and the editor draws the same few pictures at the same sizes again and again.

#include <map>
#include <tuple>

typedef struct _cairo_surface cairo_surface_t;

namespace iplug::igraphics {

class SVGDocument;

class SVGRasterCache {
public:
  static constexpr int kMaxSide = 4096;

  SVGRasterCache() = default;
  ~SVGRasterCache() { Clear(); }
  SVGRasterCache(const SVGRasterCache&) = delete;
  SVGRasterCache& operator=(const SVGRasterCache&) = delete;

  // The picture drawn into a transparent image of the given pixel size (owned by the cache).
  cairo_surface_t* Get(const SVGDocument& doc, int width, int height);
  void Clear();

private:
  std::map<std::tuple<const SVGDocument*, int, int>, cairo_surface_t*> mRasters;
};

} // namespace iplug::igraphics

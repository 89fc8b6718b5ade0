/*
 * Rasterises a document into an ARGB image on the first request for a size and returns the same
 * surface afterwards; surfaces live until Clear or destruction.
 */
#include "SVGRasterCache.h"

#include <cairo.h>

#include "SVGDocument.h"

namespace iplug::igraphics {

cairo_surface_t* SVGRasterCache::Get(const SVGDocument& doc, int width, int height) {
  // Each pixel size of a document is its own entry, and nothing is evicted except by Clear.
  const auto key = std::make_tuple(&doc, width, height);
  if (auto it = mRasters.find(key); it != mRasters.end()) return it->second;
  cairo_surface_t* raster = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(raster);
  doc.Render(cr, 0.0, 0.0, width, height);
  cairo_destroy(cr);
  cairo_surface_flush(raster);
  mRasters.emplace(key, raster);
  return raster;
}

void SVGRasterCache::Clear() {
  for (auto& [key, raster] : mRasters) cairo_surface_destroy(raster);
  mRasters.clear();
}

} // namespace iplug::igraphics

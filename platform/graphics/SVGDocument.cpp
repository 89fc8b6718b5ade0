/*
 * Loads an SVG through librsvg, reports its size, and keeps the handle for drawing; the handle is
 * released when the last shared pointer to the document goes.
 */
#include "SVGDocument.h"

#include <librsvg/rsvg.h>

namespace iplug::igraphics {

std::shared_ptr<SVGDocument> SVGDocument::Load(const std::string& path, float dpi, float& width, float& height) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
  if (!handle) {
    if (error) g_error_free(error);
    return nullptr;
  }
  // Set before the size is read, since lengths in physical units turn into pixels at this
  // resolution.
  rsvg_handle_set_dpi(handle, dpi);
  gdouble w = 0.0, h = 0.0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
    // Only a view box: its extent stands for the size.
    gboolean hasW, hasH, hasViewBox;
    RsvgLength lw, lh;
    RsvgRectangle viewBox;
    rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasViewBox, &viewBox);
    // With no view box either, the size stays 0 by 0.
    if (hasViewBox) {
      w = viewBox.width;
      h = viewBox.height;
    }
  }
  width = static_cast<float>(w);
  height = static_cast<float>(h);
  return std::make_shared<SVGDocument>(handle);
}

SVGDocument::~SVGDocument() { g_object_unref(mHandle); }

void SVGDocument::Render(cairo_t* cr, double x, double y, double w, double h) const {
  const RsvgRectangle viewport{x, y, w, h};
  rsvg_handle_render_document(mHandle, cr, &viewport, nullptr);
}

} // namespace iplug::igraphics

/*
 * Keeps rasterised linear gradients in a vector ordered from least to most recently used, keyed by
 * device-space ends, stops, blend and pixel box. Get first rejects empty or oversized boxes and
 * then looks the key up. A hit with a surface moves to the back and is returned. A first request
 * only records the key with no surface and returns nullptr. A second request evicts from the front
 * until the pixel budget and entry count allow one more, then paints the gradient into a new
 * image. Evict and Clear release surfaces and keep the running pixel total in step.
 */
#include "GradientRasterCache.h"

#include <cairo.h>

#include <algorithm>

namespace iplug::igraphics {

// Only the first nStops stops are compared, so keys that differ just in unused stop slots match.
bool GradientRasterKey::operator==(const GradientRasterKey& other) const {
  if (ends != other.ends || nStops != other.nStops || blend != other.blend || x != other.x || y != other.y ||
      w != other.w || h != other.h)
    return false;
  for (int i = 0; i < nStops; ++i) {
    const auto& a = stops[static_cast<size_t>(i)];
    const auto& b = other.stops[static_cast<size_t>(i)];
    if (a.offset != b.offset || a.color != b.color) return false;
  }
  return true;
}

cairo_surface_t* GradientRasterCache::Get(const GradientRasterKey& key) {
  if (key.w <= 0 || key.h <= 0) return nullptr;
  const size_t pixels = static_cast<size_t>(key.w) * static_cast<size_t>(key.h);
  if (pixels > kMaxPixels) return nullptr;
  bool seen = false;
  for (size_t i = 0; i < mEntries.size(); ++i) {
    // A matching entry without a surface marks the second request: it is removed so the rendered
    // entry can be appended at the back.
    if (!(mEntries[i].key == key)) continue;
    if (mEntries[i].surface) {
      std::rotate(mEntries.begin() + static_cast<std::ptrdiff_t>(i),
                  mEntries.begin() + static_cast<std::ptrdiff_t>(i) + 1, mEntries.end());
      return mEntries.back().surface;
    }
    mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(i));
    seen = true;
    break;
  }
  if (!seen) {
    mEntries.push_back({key, nullptr});
    // Dropping the front entry keeps the count at kMaxEntries; the entry dropped may be a marker
    // or a rendered surface.
    if (mEntries.size() > kMaxEntries) Evict(0);
    return nullptr;
  }
  while (!mEntries.empty() && (mPixels + pixels > kBudgetPixels || mEntries.size() >= kMaxEntries)) Evict(0);

  // An opaque gradient is kept without alpha: Cairo then copies its pixels instead of blending them.
  const bool opaque =
      key.blend >= 1.f && std::all_of(key.stops.begin(), key.stops.begin() + key.nStops,
                                      [](const IFillPattern::Stop& stop) { return stop.color.A == 255; });
  cairo_surface_t* surface =
      cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, key.w, key.h);
  // The box's top-left is subtracted because pixel (0,0) of the raster is device pixel (x, y).
  cairo_pattern_t* gradient =
      cairo_pattern_create_linear(key.ends[0] - key.x, key.ends[1] - key.y, key.ends[2] - key.x, key.ends[3] - key.y);
  // Blend scales every stop's alpha: e.g. A=128 with blend 0.5 gives 128/255*0.5, about 0.25.
  const double alpha = std::clamp(key.blend, 0.f, 1.f);
  for (int i = 0; i < key.nStops; ++i) {
    const auto& stop = key.stops[static_cast<size_t>(i)];
    const IColor& c = stop.color;
    cairo_pattern_add_color_stop_rgba(gradient, stop.offset, c.R / 255.0, c.G / 255.0, c.B / 255.0,
                                      c.A / 255.0 * alpha);
  }
  // PAD carries the end colours past the gradient's ends across the rest of the box.
  cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source(cr, gradient);
  // SOURCE writes the gradient's pixels as they are instead of compositing them onto the new
  // surface.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_pattern_destroy(gradient);
  cairo_surface_flush(surface);
  mEntries.push_back({key, surface});
  mPixels += pixels;
  return surface;
}

void GradientRasterCache::Evict(size_t index) {
  const Entry& e = mEntries[index];
  if (e.surface) {
    mPixels -= static_cast<size_t>(e.key.w) * static_cast<size_t>(e.key.h);
    cairo_surface_destroy(e.surface);
  }
  mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(index));
}

void GradientRasterCache::Clear() {
  for (Entry& e : mEntries)
    if (e.surface) cairo_surface_destroy(e.surface);
  mEntries.clear();
  mPixels = 0;
}

} // namespace iplug::igraphics

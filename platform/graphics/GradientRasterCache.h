#pragma once
// Linear gradients rasterised once per pixel box. Cairo evaluates a gradient pixel by pixel on
// every fill and stroke through a slow general path; an image already holding the gradient's
// pixels composites through the fast one. The displays fill and stroke the same few gradients
// over the same plot areas frame after frame, so a handful of rasters serve them all.

#include <array>
#include <cstddef>
#include <vector>

#include "IGraphicsStructs.h"

typedef struct _cairo_surface cairo_surface_t;

namespace iplug::igraphics {

// A gradient as it lands on the pixels: its end points and colours in device space, and the
// pixel box the raster covers.
struct GradientRasterKey {
  std::array<double, 4> ends{}; // x1, y1, x2, y2 in device pixels
  std::array<IFillPattern::Stop, IFillPattern::kMaxStops> stops{};
  int nStops = 0;
  float blend = 1.f;
  int x = 0, y = 0, w = 0, h = 0;

  bool operator==(const GradientRasterKey& other) const;
};

class GradientRasterCache {
public:
  // The largest raster kept, in pixels; larger areas are drawn through Cairo's own gradients.
  static constexpr size_t kMaxPixels = 4096u * 2048u;
  static constexpr size_t kBudgetPixels = 3 * kMaxPixels;
  static constexpr size_t kMaxEntries = 32;

  GradientRasterCache() = default;
  ~GradientRasterCache() { Clear(); }
  GradientRasterCache(const GradientRasterCache&) = delete;
  GradientRasterCache& operator=(const GradientRasterCache&) = delete;

  // The gradient's pixels over the key's box (owned by the cache, valid until the next Get or
  // Clear); nullptr when the box is empty or too large, and the first time a key is asked for:
  // a gradient drawn once is cheaper drawn directly than rasterised.
  cairo_surface_t* Get(const GradientRasterKey& key);
  void Clear();

private:
  struct Entry {
    GradientRasterKey key;
    cairo_surface_t* surface; // nullptr while the key was asked for once
  };
  void Evict(size_t index);

  std::vector<Entry> mEntries; // most recently used last
  size_t mPixels = 0;
};

} // namespace iplug::igraphics

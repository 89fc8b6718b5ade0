#pragma once
// An offscreen picture of part of a control, kept between frames. A control draws what changes
// seldom (grids, scales, labels, a trace that only scrolls) into a layer when it changed and
// otherwise copies the layer, whole or in part, which costs a fraction of drawing it again.
// The graphics allocates and fills it (IGraphics::StartLayer); it is drawn at the device scale
// it was made for and counts as stale once that scale or its rectangle changes.

#include <array>
#include <cstdint>
#include <vector>

#include "IGraphicsStructs.h"

typedef struct _cairo_surface cairo_surface_t;

namespace iplug::igraphics {

// The pixels of the part of a layer being drawn, for code that writes them itself instead of
// through paths: premultiplied ARGB in native 32-bit words, `stride` words a row, `width` by
// `height` of them. An editor point (x, y) lands at pixel x * scaleX + offsetX, y * scaleY +
// offsetY (column 0 and row 0 are the part's top-left pixel).
struct ILayerPixels {
  uint32_t* data = nullptr;
  int stride = 0, width = 0, height = 0;
  float scaleX = 1.f, scaleY = 1.f, offsetX = 0.f, offsetY = 0.f;

  bool Empty() const { return !data || width <= 0 || height <= 0; }
};

class ILayer {
public:
  ILayer() = default;
  ~ILayer();
  ILayer(const ILayer&) = delete;
  ILayer& operator=(const ILayer&) = delete;

  // The owner's content changed: the next drawing must fill the layer again.
  void Invalidate() { mValid = false; }
  // An opaque layer starts from the window's pixels under it (what was drawn beneath it so far
  // in the frame) instead of from transparent, is kept in the window's pixel format and is copied
  // onto the window instead of blended. It may be filled only where the whole of it is drawn in
  // the frame (IGraphics::IsDrawnWhole), and it scrolls only while the pixels it started from
  // are the same along each row, as a vertical gradient and horizontal grid lines are.
  void SetOpaque(bool opaque) {
    mOpaque = opaque;
    mValid = false;
  }
  const IRECT& Bounds() const { return mBounds; }
  // Whether drawing the layer sets every pixel of its box, whatever lies beneath: an opaque
  // layer filled from the window.
  bool ReplacesBeneath() const { return mValid && mCopied; }

private:
  friend class IGraphics;

  cairo_surface_t* mSurface = nullptr;
  IRECT mBounds;
  // The device transform (x scale, y scale, x offset, y offset) the pixels were drawn for.
  std::array<double, 4> mTransform{};
  int mX = 0, mY = 0, mW = 0, mH = 0; // the pixel box in the device
  // The surface is wider than the box: scrolling moves the box's first column along it and
  // moves pixels only when the box reaches the surface's end.
  int mSurfaceW = 0;
  // The surface column of the box's first column, kept as the surface's device offset so that
  // drawing into the layer sees the same coordinates wherever the box stands.
  int mOffset = 0;
  bool mValid = false;
  bool mOpaque = false;
  bool mCopied = false;     // opaque as filled: copied from the window and onto it
  bool mScrollable = false; // pixels may move along rows
  // What a scrollable layer started from, three pixels a row: its first column, the columns
  // between (all alike) and its last column.
  std::vector<uint32_t> mRowBackdrop;
};

} // namespace iplug::igraphics

/*
 * Stands in for a window. It owns a Cairo ARGB image the size of the graphics' window and
 * registers itself as the graphics' view, so resize and cursor calls land here. On request it
 * draws the dirty areas into that image. Synthetic mouse and key calls are forwarded to the
 * graphics while the last pointer position is tracked, so drags get deltas and key presses get a
 * position. Cursor calls are only recorded, for later inspection through the accessors.
 */
#include "HeadlessRenderer.h"

#include <cairo.h>

namespace iplug::igraphics {

HeadlessRenderer::HeadlessRenderer(IGraphics& graphics) : mGraphics(graphics) {
  mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, graphics.WindowWidth(), graphics.WindowHeight());
  // The destructor unregisters the view before it frees the surface.
  mGraphics.SetView(this);
}

HeadlessRenderer::~HeadlessRenderer() {
  mGraphics.SetView(nullptr);
  cairo_surface_destroy(mSurface);
}

void HeadlessRenderer::OnGraphicsResized() {
  ++mResizeCount;
  // The old image is replaced, not scaled: its pixels are gone until the next render.
  cairo_surface_destroy(mSurface);
  mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mGraphics.WindowWidth(), mGraphics.WindowHeight());
}

bool HeadlessRenderer::RenderDirty() {
  mLastRects = mGraphics.GetDirtyRects();
  mLastRegion = IRECT();
  // The union is built before the empty check, so with nothing dirty the recorded region is the
  // default IRECT.
  for (const IRECT& r : mLastRects) mLastRegion = mLastRegion.Union(r);
  if (mLastRects.empty()) return false;
  cairo_t* cr = cairo_create(mSurface);
  mGraphics.Draw(cr, mLastRects);
  cairo_destroy(cr);
  cairo_surface_flush(mSurface);
  return true;
}

void HeadlessRenderer::RenderAll() {
  mGraphics.SetAllControlsDirty();
  RenderDirty();
}

bool HeadlessRenderer::WritePNG(const std::string& path) const {
  return cairo_surface_write_to_png(mSurface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

int HeadlessRenderer::PixelWidth() const { return cairo_image_surface_get_width(mSurface); }
int HeadlessRenderer::PixelHeight() const { return cairo_image_surface_get_height(mSurface); }

IColor HeadlessRenderer::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= PixelWidth() || y >= PixelHeight()) return COLOR_TRANSPARENT;
  // Rows are a stride apart, which can exceed width*4 bytes, so each row start comes from the
  // stride.
  const unsigned char* row = cairo_image_surface_get_data(mSurface) + y * cairo_image_surface_get_stride(mSurface);
  // An ARGB32 pixel is one native 32-bit word with alpha in the top byte.
  const uint32_t px = reinterpret_cast<const uint32_t*>(row)[x];
  const int a = static_cast<int>(px >> 24);
  // Cairo keeps colours premultiplied by alpha.
  auto unpremultiply = [a](uint32_t c) {
    // Rounds to nearest: e.g. a=128 and a stored 64 give (64*255+64)/128 = 128.
    return a == 0 ? 0 : static_cast<int>((c * 255 + a / 2) / static_cast<uint32_t>(a));
  };
  return {a, unpremultiply((px >> 16) & 0xFF), unpremultiply((px >> 8) & 0xFF), unpremultiply(px & 0xFF)};
}

std::vector<uint32_t> HeadlessRenderer::Snapshot() const {
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(PixelWidth()) * static_cast<size_t>(PixelHeight()));
  const unsigned char* data = cairo_image_surface_get_data(mSurface);
  for (int y = 0; y < PixelHeight(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(mSurface));
    pixels.insert(pixels.end(), row, row + PixelWidth());
  }
  return pixels;
}

void HeadlessRenderer::MouseMove(float x, float y, const IMouseMod& mod) {
  mLastX = x;
  mLastY = y;
  mGraphics.OnMouseOver(x, y, mod);
}

void HeadlessRenderer::MouseDown(float x, float y, const IMouseMod& mod) {
  mLastX = x;
  mLastY = y;
  mGraphics.OnMouseDown(x, y, mod);
}

void HeadlessRenderer::MouseDrag(float x, float y, const IMouseMod& mod) {
  // The delta is measured from the last recorded position, which the other mouse calls or a
  // locked-cursor return set.
  mGraphics.OnMouseDrag(x, y, x - mLastX, y - mLastY, mod);
  mLastX = x;
  mLastY = y;
}

void HeadlessRenderer::MouseUp(float x, float y, const IMouseMod& mod) {
  mLastX = x;
  mLastY = y;
  mGraphics.OnMouseUp(x, y, mod);
}

void HeadlessRenderer::HideCursor(bool hide, bool lock) {
  if (hide) {
    ++mCursorHides;
    mCursorLocked = lock;
    // The position at hide time is kept so that unhiding a locked cursor puts the pointer back
    // there.
    mLockedX = mLastX;
    mLockedY = mLastY;
  } else if (mCursorLocked) {
    ++mPointerReturns;
    mLastX = mLockedX;
    mLastY = mLockedY;
    mCursorLocked = false;
  }
  mCursorHidden = hide;
}

void HeadlessRenderer::Click(float x, float y, const IMouseMod& mod) {
  MouseDown(x, y, mod);
  MouseUp(x, y, mod);
}

void HeadlessRenderer::DoubleClick(float x, float y, const IMouseMod& mod) {
  Click(x, y, mod);
  // The sequence sent is down, up, double-click, up.
  mGraphics.OnMouseDblClick(x, y, mod);
  mGraphics.OnMouseUp(x, y, mod);
}

void HeadlessRenderer::Wheel(float x, float y, float delta, const IMouseMod& mod) {
  mGraphics.OnMouseWheel(x, y, mod, delta);
}

// Keys are delivered at the last pointer position.
bool HeadlessRenderer::Key(const IKeyPress& key) { return mGraphics.OnKeyDown(mLastX, mLastY, key); }

bool HeadlessRenderer::Type(const std::string& text) {
  // The text goes out as one key press carrying only its UTF-8; the other fields keep IKeyPress's
  // defaults.
  IKeyPress key;
  key.utf8 = text;
  return Key(key);
}

} // namespace iplug::igraphics

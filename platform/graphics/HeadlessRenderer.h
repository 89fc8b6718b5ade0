#pragma once
// A window-less back end for a graphics: renders into an image in memory (written as PNG on
// request) and feeds synthetic mouse and keyboard events, in editor points.

#include <cstdint>
#include <string>
#include <vector>

#include "IGraphics.h"

typedef struct _cairo_surface cairo_surface_t;

namespace iplug::igraphics {

class HeadlessRenderer : public IGraphicsView {
public:
  explicit HeadlessRenderer(IGraphics& graphics);
  ~HeadlessRenderer() override;
  HeadlessRenderer(const HeadlessRenderer&) = delete;
  HeadlessRenderer& operator=(const HeadlessRenderer&) = delete;

  // Draws what is dirty; false when nothing was.
  bool RenderDirty();
  void RenderAll();
  bool WritePNG(const std::string& path) const;
  int PixelWidth() const;
  int PixelHeight() const;
  // The colour at a pixel of the image (not at a point).
  IColor Pixel(int x, int y) const;
  // Every pixel of the image, row by row, as Cairo keeps them.
  std::vector<uint32_t> Snapshot() const;
  // The extent of what the last RenderDirty drew, in points, and the rectangles it drew.
  const IRECT& LastDrawnRegion() const { return mLastRegion; }
  const std::vector<IRECT>& LastDrawnRects() const { return mLastRects; }
  ECursor Cursor() const { return mCursor; }
  // The pointer as a drag leaves it: hidden or not, how often it was hidden, how often it was
  // put back where it was hidden, and where it is now (in points).
  bool CursorHidden() const { return mCursorHidden; }
  int CursorHides() const { return mCursorHides; }
  int PointerReturns() const { return mPointerReturns; }
  float PointerX() const { return mLastX; }
  float PointerY() const { return mLastY; }
  int ResizeCount() const { return mResizeCount; }

  void MouseMove(float x, float y, const IMouseMod& mod = {});
  void MouseDown(float x, float y, const IMouseMod& mod = {true});
  void MouseDrag(float x, float y, const IMouseMod& mod = {true});
  void MouseUp(float x, float y, const IMouseMod& mod = {true});
  void Click(float x, float y, const IMouseMod& mod = {true});
  void DoubleClick(float x, float y, const IMouseMod& mod = {true});
  void Wheel(float x, float y, float delta, const IMouseMod& mod = {});
  bool Key(const IKeyPress& key);
  bool Type(const std::string& text);

  void OnGraphicsResized() override;
  void SetCursor(ECursor cursor) override { mCursor = cursor; }
  void HideCursor(bool hide, bool lock) override;

private:
  IGraphics& mGraphics;
  cairo_surface_t* mSurface = nullptr;
  IRECT mLastRegion;
  std::vector<IRECT> mLastRects;
  float mLastX = 0.f, mLastY = 0.f;
  ECursor mCursor = ECursor::Arrow;
  bool mCursorHidden = false;
  int mCursorHides = 0, mPointerReturns = 0;
  bool mCursorLocked = false;
  float mLockedX = 0.f, mLockedY = 0.f;
  int mResizeCount = 0;
};

} // namespace iplug::igraphics

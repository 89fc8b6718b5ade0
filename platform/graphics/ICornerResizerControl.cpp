/*
 * Draws the resizer as a filled triangle over the lower-right half of its rectangle, coloured for
 * dragging, hover or rest. It keeps that rectangle in the window's bottom-right corner. A press
 * only tells the graphics that a resize is in progress; the drag is handled there.
 */
#include "ICornerResizerControl.h"

#include "IGraphics.h"

namespace iplug::igraphics {

namespace {
// The base keeps its triangle one point inside the window's edges.
IRECT CornerRect(float right, float bottom, float size) {
  // E.g. right 500, bottom 300 and size 20 give (479, 279, 499, 299).
  return IRECT(right - size, bottom - size, right, bottom).GetTranslated(-1.f, -1.f);
}
} // namespace

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor)
    : IControl(CornerRect(graphicsBounds.R, graphicsBounds.B, size)), mSize(size), mColor(color),
      mMouseOverColor(mouseOverColor), mDragColor(dragColor) {}

void ICornerResizerControl::OnMouseDown(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {
  GetUI()->SetResizingInProcess(true);
}

void ICornerResizerControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
  // The cursor is set only on entry, while the hover flag is still false.
  if (!GetMouseIsOver()) GetUI()->SetCursor(ECursor::SizeNWSE);
  IControl::OnMouseOver(x, y, mod);
}

void ICornerResizerControl::OnMouseOut() {
  GetUI()->SetCursor(ECursor::Arrow);
  IControl::OnMouseOut();
}

void ICornerResizerControl::OnResize() {
  const IRECT r = CornerRect(static_cast<float>(GetUI()->Width()), static_cast<float>(GetUI()->Height()), mSize);
  // Only a changed rectangle is set, since SetTargetAndDrawRECTs reaches SetRECT, which calls
  // OnResize again.
  if (!(r == GetRECT())) SetTargetAndDrawRECTs(r);
}

void ICornerResizerControl::Draw(IGraphics& g) {
  const IRECT& r = GetRECT();
  const IColor& c = g.GetResizingInProcess() ? mDragColor : GetMouseIsOver() ? mMouseOverColor : mColor;
  g.PathMoveTo(r.L, r.B);
  g.PathLineTo(r.R, r.B);
  g.PathLineTo(r.R, r.T);
  g.PathClose();
  g.PathFill(IFillPattern(c), GetBlend());
}

} // namespace iplug::igraphics

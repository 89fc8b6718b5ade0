/*
 * Draws the update icon lit or unlit from its value and sends the plug-in its action on a click.
 * Mouse events set hover and press flags and mark the control dirty so the hover highlight is
 * redrawn.
 */
#include "IBUpdateControlOrv.h"

#include "EditorVocabulary.h"
#include "IEditorDelegate.h"
#include "IGraphics.h"

namespace ferrolith::editor {

namespace {
constexpr IColor kHighlightColor{16, 255, 255, 255};
constexpr int kSourceUI = 3;
} // namespace

IBUpdateControlOrv::IBUpdateControlOrv(const IRECT& bounds, const ISVG& offPicture, const ISVG& onPicture, int action,
                                       bool highlight)
    : IControl(bounds), mOff(offPicture), mOn(onPicture), mAction(action), mHighlight(highlight) {
  SetTooltip(kTooltipIdle);
  // Starts unlit until the plug-in writes a value above 0.
  SetValue(0.0);
}

void IBUpdateControlOrv::OnMouseDown(float, float, const IMouseMod&) {
  // An action of -1 means none, so the click then only records the press.
  if (mAction != -1 && GetDelegate()) GetDelegate()->OnParameterChange(mAction, kSourceUI, -1);
  mPressed = true;
  SetDirty(false, -1);
}

void IBUpdateControlOrv::OnMouseUp(float, float, const IMouseMod&) {
  mPressed = false;
  SetDirty(false, -1);
}

void IBUpdateControlOrv::OnMouseOver(float x, float y, const IMouseMod& mod) {
  IControl::OnMouseOver(x, y, mod);
  mHover = true;
  SetDirty(false, -1);
}

void IBUpdateControlOrv::OnMouseOut() {
  IControl::OnMouseOut();
  mHover = mPressed = false;
  SetDirty(false, -1);
}

void IBUpdateControlOrv::Draw(IGraphics& g) {
  if (mHighlight && mHover) g.FillRoundRect(kHighlightColor, GetRECT(), 2.f, GetBlend());
  g.DrawSVG(UpdateAvailable() ? mOn : mOff, GetRECT(), GetBlend());
  // The tooltip is reset at every draw to match the picture just drawn.
  SetTooltip(UpdateAvailable() ? kTooltipAvailable : kTooltipIdle);
}

} // namespace ferrolith::editor

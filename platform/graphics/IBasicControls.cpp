/*
 * A panel draws as one filled rectangle, and a label as an optional background plus its text, both
 * at the control's blend. Both ignore the mouse.
 */
#include "IBasicControls.h"

#include "IGraphics.h"

namespace iplug::igraphics {

IPanelControl::IPanelControl(const IRECT& bounds, const IColor& color) : IControl(bounds), mColor(color) {
  SetIgnoreMouse(true);
}

void IPanelControl::Draw(IGraphics& g) { g.FillRect(mColor, GetRECT(), GetBlend()); }

ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text, const IColor& bgColor)
    : IControl(bounds), mStr(str ? str : ""), mText(text), mBGColor(bgColor) {
  SetIgnoreMouse(true);
}

void ITextControl::Draw(IGraphics& g) {
  if (mBGColor.A > 0) g.FillRect(mBGColor, GetRECT(), GetBlend());
  if (!mStr.empty()) g.DrawText(mText, mStr.c_str(), GetRECT(), GetBlend());
}

void ITextControl::SetStr(const char* str) {
  const std::string next = str ? str : "";
  // Redraws only when the text changes, and without triggering the action or parameter updates.
  if (next != mStr) {
    mStr = next;
    SetDirty(false);
  }
}

} // namespace iplug::igraphics

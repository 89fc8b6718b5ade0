/*
 * Lays out and draws the label, value and widget parts of a vector control. LayoutRects must run
 * after AttachIControl, since it measures text through the control's graphics. It fills the three
 * rectangles and the label's shrink factor, which DrawLabel and DrawValue then read. A label or
 * value placed in the widget takes the widget's rectangle instead of a place of its own.
 */
#include "IVectorBase.h"

#include <algorithm>
#include <cmath>

#include "IControl.h"
#include "IGraphics.h"

namespace iplug::igraphics {

namespace {
// Measured in place of a value not yet known, so the value area keeps its height.
constexpr const char* kValuePlaceholder = "-99.9";
} // namespace

IVectorBase::IVectorBase(const IVStyle& style, bool labelInWidget, bool valueInWidget)
    : mStyle(style), mLabelInWidget(labelInWidget), mValueInWidget(valueInWidget) {}

void IVectorBase::AttachIControl(IControl* control, const char* label) {
  mControl = control;
  SetLabelStr(label);
}

void IVectorBase::SetStyle(const IVStyle& style) {
  mStyle = style;
  OnStyleChanged();
}

void IVectorBase::DrawBackground(IGraphics& g, const IRECT& r) {
  g.FillRect(mStyle.GetColor(kBG), r, mControl ? mControl->GetBlend() : 1.f);
}

void IVectorBase::DrawLabel(IGraphics& g) {
  if (!mStyle.showLabel || mLabelStr.empty() || !mLabelBounds.HasArea()) return;
  IText text = mStyle.labelText;
  // The shrink found by LayoutRects applies only to a caption outside the widget.
  if (!mLabelInWidget) text.size *= mLabelShrink;
  g.DrawText(text, mLabelStr.c_str(), mLabelBounds, mControl ? mControl->GetBlend() : 1.f);
}

void IVectorBase::DrawValue(IGraphics& g, bool mouseOver) {
  if (!mStyle.showValue || !mValueBounds.HasArea()) return;
  // Under the pointer the value area gets a faint dark tint, drawn even when no value text is set.
  if (mouseOver) g.FillRect(IColor{10, 0, 0, 0}, mValueBounds);
  if (!mValueStr.empty())
    g.DrawText(mStyle.valueText, mValueStr.c_str(), mValueBounds, mControl ? mControl->GetBlend() : 1.f);
}

IRECT IVectorBase::LayoutRects(const IRECT& r, bool handle) {
  IGraphics& g = *mControl->GetUI();
  IRECT clickable = r;

  if (!mLabelInWidget) {
    mLabelBounds = IRECT();
    if (mStyle.showLabel && !mLabelStr.empty()) {
      IRECT m;
      // Reset on each layout so an earlier shrink never carries over; only a top or bottom caption
      // with room limits can shrink.
      mLabelShrink = 1.f;
      g.MeasureText(mStyle.labelText, mLabelStr.c_str(), m);
      const bool acrossAnEdge =
          mStyle.labelPosition == ELabelPosition::Top || mStyle.labelPosition == ELabelPosition::Bottom;
      const float room = mLabelRoomRight - mLabelRoomLeft - 2.f * kLabelClearance;
      if (acrossAnEdge && mLabelRoomRight > mLabelRoomLeft && m.W() > room && room > 0.f) {
        // Too wide to keep clear of what lies beside it: a smaller size that fits.
        mLabelShrink = std::floor(room / m.W() * 100.f) / 100.f;
        IText fitted = mStyle.labelText;
        fitted.size *= mLabelShrink;
        g.MeasureText(fitted, mLabelStr.c_str(), m);
      }
      const float w = m.W(), h = m.H();
      // A label measured with no width still gets a box 1 wide, and a box as tall as it is wide
      // when its height is 0.
      const float lw = std::max(1.f, w), lh = h > 0.f ? h : lw;
      float px = r.MW(), py = r.T + h / 2.f;
      switch (mStyle.labelPosition) {
        case ELabelPosition::Top: break;
        case ELabelPosition::Right:
          px = r.R - w / 2.f;
          py = r.MH();
          break;
        case ELabelPosition::Bottom: py = r.B - h / 2.f; break;
        case ELabelPosition::Left:
          px = r.L + w / 2.f;
          py = r.MH();
          break;
      }
      float left = px - lw / 2.f;
      const float top = py - lh / 2.f;
      // The clearance shrinks when the label nearly fills the room: with a room 20 wide and a
      // label 18 wide, the clearance is 1 on each side.
      if (acrossAnEdge && mLabelRoomRight > mLabelRoomLeft) {
        const float clearance = std::min(kLabelClearance, (mLabelRoomRight - mLabelRoomLeft - lw) / 2.f);
        left = std::clamp(left, mLabelRoomLeft + clearance, mLabelRoomRight - clearance - lw);
      }
      mLabelBounds = {left, top, left + lw, top + lh};
    }
    // The mouse area loses the strip the label takes on its side.
    if (!mLabelBounds.Empty()) {
      switch (mStyle.labelPosition) {
        case ELabelPosition::Top: clickable.T = r.T + mLabelBounds.H(); break;
        case ELabelPosition::Right: clickable.R = r.R - mLabelBounds.W(); break;
        case ELabelPosition::Bottom: clickable.B = r.B - mLabelBounds.H(); break;
        case ELabelPosition::Left: clickable.L = r.L + mLabelBounds.W(); break;
      }
    }
  }

  const IRECT& c = clickable;
  if (!mStyle.showValue || mValueInWidget) {
    mWidgetBounds = c.GetScaledAboutCentre(mStyle.widgetFrac);
  } else {
    IRECT m;
    g.MeasureText(mStyle.valueText, mValueStr.empty() ? kValuePlaceholder : mValueStr.c_str(), m);
    const float h = m.H();
    // The value strip spans the whole control width, centred on the clickable part; for Top or
    // Bottom alignment the widget takes what is left above or below it.
    const float half = r.W() / 2.f, cx = c.MW();
    switch (mStyle.valueText.valign) {
      case EVAlign::Top:
        mValueBounds = {cx - half, c.T, cx + half, c.T + h};
        mWidgetBounds = IRECT(c.L, c.T + h, c.R, c.B).GetScaledAboutCentre(mStyle.widgetFrac);
        break;
      case EVAlign::Middle:
        mValueBounds = {cx - half, c.MH() - h / 2.f, cx + half, c.MH() + h / 2.f};
        mWidgetBounds = c.GetScaledAboutCentre(mStyle.widgetFrac);
        break;
      case EVAlign::Bottom:
        mValueBounds = {cx - half, c.B - h, cx + half, c.B};
        mWidgetBounds = IRECT(c.L, c.T, c.R, c.B - h).GetScaledAboutCentre(mStyle.widgetFrac);
        break;
    }
  }

  // With handle, the widget is taken from the clickable part again, inset by half the frame
  // thickness and by the shadow offset on the left, right and bottom, replacing the rectangle
  // found above.
  if (handle) {
    IRECT w = c;
    if (mStyle.drawFrame) w = w.GetPadded(-0.5f * mStyle.frameThickness);
    if (mStyle.drawShadows) {
      w.L += mStyle.shadowOffset;
      w.R -= mStyle.shadowOffset;
      w.B -= mStyle.shadowOffset;
    }
    mWidgetBounds = w.GetScaledAboutCentre(mStyle.widgetFrac);
  }

  // Done last, so a label or value in the widget follows the final widget rectangle.
  if (mLabelInWidget) mLabelBounds = mWidgetBounds;
  if (mValueInWidget) mValueBounds = mWidgetBounds;
  return clickable;
}

} // namespace iplug::igraphics

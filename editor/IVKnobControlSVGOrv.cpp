/*
 * Draws a rotary control on top of DragValueControl's value handling. The layout splits the bounds
 * into caption, widget and value areas, and DrawWidget derives the knob size, arcs and pointer
 * from the widget area and the normalized value.
 */
#include "IVKnobControlSVGOrv.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "EditorVocabulary.h"
#include "IGraphics.h"

namespace ferrolith::editor {

IVKnobControlSVGOrv::IVKnobControlSVGOrv(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                                         const ISVG& knob, bool valueIsEditable, bool valueInWidget, float startAngle,
                                         float endAngle, float anchorAngle, double gearing, float trackSize)
    : DragValueControl(bounds, paramIdx, label, style, valueIsEditable, valueInWidget, gearing), mKnob(knob),
      mStartAngle(startAngle), mEndAngle(endAngle), mAnchorAngle(anchorAngle), mTrackSize(trackSize) {}

void IVKnobControlSVGOrv::OnResize() {
  SetTargetRECT(LayoutRects(GetRECT()));
  // The value area moves with the layout, so a hover flag from the old area is dropped.
  mValueMouseOver = false;
  SetDirty(false);
}

float IVKnobControlSVGOrv::GetKnobRadius() const {
  // Half the smaller side less half the stroke keeps the track inside the widget: a 60 by 80
  // widget with a track of 4 gives 30 - 2 = 28.
  return std::min(mWidgetBounds.W(), mWidgetBounds.H()) / 2.f - mTrackSize / 2.f;
}

void IVKnobControlSVGOrv::Draw(IGraphics& g) {
  g.FillRect(mStyle.GetColor(kBG), GetRECT(), GetBlend());
  // At the size the layout gave the caption (smaller where switches beside it leave less room).
  if (mLabelBounds.H() != 0.f) DrawLabel(g);
  DrawWidget(g);
  if (mValueMouseOver) g.FillRect(IColor{10, 0, 0, 0}, mValueBounds);
  if (mStyle.showValue) g.DrawText(mStyle.valueText, mValueStr.c_str(), mValueBounds, GetBlend());
}

void IVKnobControlSVGOrv::DrawWidget(IGraphics& g) {
  const float r = GetKnobRadius();
  const float cx = mWidgetBounds.MW(), cy = mWidgetBounds.MH();
  // The picture sits inside the track with a gap and never shrinks below one pixel: radius 28
  // gives 2 * (28 - 4) = 48.
  const float d = std::max(1.f, 2.f * (r - kTrackToHandleDistance));
  g.DrawSVG(mKnob, IRECT{cx - d / 2.f, cy - d / 2.f, cx + d / 2.f, cy + d / 2.f}, GetBlend());

  // Linear over the sweep: value 0.5 between -135 and 135 gives 0.
  const float a = mStartAngle + static_cast<float>(GetValue()) * (mEndAngle - mStartAngle);
  if (mTrackSize > 0.f && r > 0.f) {
    g.DrawArc(mStyle.GetColor(kFG), cx, cy, r, mStartAngle, mEndAngle, GetBlend(), mTrackSize);
    // The value arc never wraps: it runs clockwise from the smaller angle to the larger.
    const float a1 = std::min(a, mAnchorAngle), a2 = std::max(a, mAnchorAngle);
    if (a2 > a1) g.DrawArc(mStyle.GetColor(kX1), cx, cy, r, a1, a2, GetBlend(), mTrackSize);
  }
  const float distance = kPointerDistance * (d / 2.f);
  // Angles count clockwise from twelve o'clock, so 90 is taken off to measure from the x axis; at
  // angle 0 the sine is -1 and the dot sits straight above the centre, 0.42 of the picture's
  // radius out (about 10 for a 48 picture).
  const float rad = (a - 90.f) * std::numbers::pi_v<float> / 180.f;
  g.FillCircle(mStyle.GetColor(kX2), cx + std::cos(rad) * distance, cy + std::sin(rad) * distance, kPointerRadius);
}

} // namespace ferrolith::editor

/*
 * Draws a vertical fader on top of DragValueControl's value handling: OnResize derives the track
 * from the widget area, PositionOf maps plain values onto it, and DrawWidget layers scale, track
 * fill and handle in that order. The public fill, scale and marker fields shape the drawing and
 * are read on each draw.
 */
#include "IVSliderSVGControlOrv.h"

#include <algorithm>
#include <cstdio>

#include "EditorVocabulary.h"
#include "IGraphics.h"
#include "IParam.h"

namespace ferrolith::editor {

namespace {
IColor Brightened(const IColor& c, int amount) { return c.WithContrast(amount); }

std::string Whole(double v) {
  char buf[32];
  // Zero decimals: -24.0 prints as -24.
  std::snprintf(buf, sizeof buf, "%.f", v);
  return buf;
}
} // namespace

IVSliderSVGControlOrv::IVSliderSVGControlOrv(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                                             const ISVG& handle, bool valueIsEditable, double gearing, float handleSize,
                                             float trackSize)
    : DragValueControl(bounds, paramIdx, label, style, valueIsEditable, false, gearing), mHandle(handle),
      mHandleSize(handleSize), mTrackSize(trackSize) {}

void IVSliderSVGControlOrv::OnResize() {
  SetTargetRECT(LayoutRects(GetRECT()));
  mValueMouseOver = false;
  const float cx = mWidgetBounds.MW();
  // The track is twice trackSize wide and inset by the handle size at each end, so the handle
  // stays inside the widget at both extremes: a widget from 0 to 200 with handle size 16 gives a
  // track from 16 to 184.
  mTrack = {cx - mTrackSize, mWidgetBounds.T + mHandleSize, cx + mTrackSize, mWidgetBounds.B - mHandleSize};
  SetDirty(false);
}

bool IVSliderSVGControlOrv::HitsValue(float x, float y) const {
  // Only an editable, shown value area counts as a hit on the value.
  return mValueEditable && mStyle.showValue && mValueBounds.Contains(x, y);
}

bool IVSliderSVGControlOrv::IsHit(float x, float y) const {
  // The track with the handle's reach around it.
  const float cx = mTrack.MW();
  // The hit area reaches handleSize beyond the track on every side, and the value area counts too.
  const IRECT reach{cx - mHandleSize, mTrack.T - mHandleSize, cx + mHandleSize, mTrack.B + mHandleSize};
  return mValueBounds.Contains(x, y) || reach.Contains(x, y);
}

float IVSliderSVGControlOrv::PositionOf(double plain) const {
  const IParam* p = GetParam();
  const double n = p ? p->ToNormalized(plain) : 0.0;
  // Normalized 0 is the track bottom: in a -24 to 6 range, plain 0 is 0.8, and on the track above
  // it lies at 184 - 168 * 0.8 = 49.6.
  return mTrack.B - mTrack.H() * static_cast<float>(n);
}

float IVSliderSVGControlOrv::EdgePosition(FillEdge edge, const IRECT& cut) const {
  switch (edge) {
    case FillEdge::TrackTop: return mTrack.T;
    case FillEdge::TrackMiddle: return mTrack.MH();
    case FillEdge::TrackBottom: return mTrack.B;
    case FillEdge::Value: return cut.T;
    case FillEdge::Zero: return PositionOf(0.0);
  }
  // Reached only for a value outside the enum's named cases.
  return cut.T;
}

void IVSliderSVGControlOrv::Draw(IGraphics& g) {
  DrawBackground(g, GetRECT());
  if (mStyle.drawFrame) g.DrawRect(mStyle.GetColor(kFR), GetRECT(), GetBlend(), mStyle.frameThickness);
  DrawLabel(g);
  DrawWidget(g);
  DrawValue(g, mValueMouseOver);
}

void IVSliderSVGControlOrv::DrawWidget(IGraphics& g) {
  // cut runs from the handle down to the track bottom; the fill takes its edges from fillBottom
  // and fillTop, by default from the zero position to the handle.
  const float valueY = mTrack.B - mTrack.H() * static_cast<float>(GetValue());
  const IRECT cut{mTrack.L, valueY, mTrack.R, mTrack.B};
  IRECT fill = cut;
  fill.B = EdgePosition(fillBottom, cut);
  fill.T = EdgePosition(fillTop, cut);
  // The handle is drawn last so it lies over the scale and the fill.
  DrawScale(g);
  if (mTrackSize > 0.f) DrawTrack(g, fill);
  const float cx = cut.MW(), cy = valueY;
  g.DrawSVG(mHandle, IRECT{cx - mHandleSize, cy - mHandleSize, cx + mHandleSize, cy + mHandleSize}, GetBlend());
}

void IVSliderSVGControlOrv::DrawTrack(IGraphics& g, const IRECT& fill) {
  const float radius = mStyle.roundness * std::min(mTrack.W(), mTrack.H()) / 2.f;
  g.FillRoundRect(mStyle.GetColor(kSH), mTrack, radius, GetBlend());
  // The fill's edges may come in either order (below 0 dB the value edge lies lower); the
  // gradient runs from the value edge, opaque, to the other edge, faded.
  const IRECT area{fill.L, std::min(fill.T, fill.B), fill.R, std::max(fill.T, fill.B)};
  if (area.HasArea()) {
    IColor opaque = mStyle.GetColor(kX1);
    opaque.A = 255;
    IColor faded = opaque;
    // Faded keeps 51 of 255 alpha; with fade off, both ends share one colour and the fill is flat.
    if (fade) faded.A = 51;
    IFillPattern pattern =
        IFillPattern::CreateLinearGradient(area.L, fill.T, area.L, fill.B, {{opaque, 0.f}, {faded, 1.f}});
    g.PathRoundRect(area, radius);
    g.PathFill(pattern, GetBlend());
  }
  if (mStyle.drawFrame) g.DrawRoundRect(mStyle.GetColor(kFR), mTrack, radius, GetBlend(), mStyle.frameThickness);
}

void IVSliderSVGControlOrv::DrawScale(IGraphics& g) {
  const IParam* p = GetParam();
  if (!p) return;
  const float w = mWidgetBounds.W() / 2.f;
  // w is half the widget width; a and b sit a quarter of the width either side of the centre, and
  // each tick grows inward from them.
  const float a = mWidgetBounds.MW() - w / 2.f, b = mWidgetBounds.MW() + w / 2.f;
  const IColor fg = mStyle.GetColor(kFG);
  auto tick = [&](double v, float length, float thickness, const IColor& color) {
    const float y = PositionOf(v);
    g.DrawLine(color, a, y, a + length * w, y, GetBlend(), thickness);
    g.DrawLine(color, b - length * w, y, b, y, GetBlend(), thickness);
  };
  if (scaleTicks) {
    const double lo = p->GetMin(), hi = p->GetMax();
    if (minorStep > 0.f)
      for (double v = lo; v <= hi; v += minorStep) tick(v, 0.2f, 1.f, fg);
    if (majorStep > 0.f)
      for (double v = lo; v <= hi; v += majorStep) tick(v, 0.3f, 2.f, fg);
    // The marker gets its own tick in a brightened colour, drawn after the others.
    tick(marker, 0.3f, 2.f, Brightened(fg, 51));
  }
  if (scaleLabels) {
    IText text = mStyle.labelText;
    text.size -= 2.f;
    text.fgColor = Brightened(fg, 76);
    IRECT m;
    // The label column is sized from a sample string, sits at the widget's left edge and is
    // centred vertically on each position.
    g.MeasureText(text, "-99.9", m);
    const float tw = m.W() * 0.9f, th = m.H();
    auto number = [&](const std::string& s, float y) {
      g.DrawText(text, s.c_str(), IRECT{mWidgetBounds.L, y - th / 2.f, mWidgetBounds.L + tw, y + th / 2.f}, GetBlend());
    };
    // Only the maximum at the top, the minimum at the bottom and the marker at its place get
    // numbers.
    number(Whole(p->GetMax()), mTrack.T);
    number(Whole(p->GetMin()), mTrack.B);
    number(Whole(marker), PositionOf(marker));
  }
}

void IVSliderSVGControlOrv::DrawValue(IGraphics& g, bool mouseOver) {
  if (mouseOver) g.FillRect(IColor{10, 0, 0, 0}, mValueBounds);
  const IParam* p = GetParam();
  if (!mStyle.showValue || !p) return;
  char number[32];
  // Signed with two decimals: -3.5 shows as -3.50 and zero as +0.00.
  std::snprintf(number, sizeof number, "%+.2f", p->FromNormalized(GetValue()));
  const IRECT& r = mValueBounds;
  // The number takes the left 65 % of the value area; the unit, four points smaller and in the
  // caption colour, takes the right 30 %.
  g.DrawText(mStyle.valueText, number, IRECT{r.L, r.T, r.L + 0.65f * r.W(), r.B}, GetBlend());
  IText unit = mStyle.valueText;
  unit.size -= 4.f;
  unit.fgColor = mStyle.labelText.fgColor;
  unit.align = EAlign::Near;
  g.DrawText(unit, p->GetLabel(), IRECT{r.R - 0.3f * r.W(), r.T, r.R, r.B}, GetBlend());
}

} // namespace ferrolith::editor

/*
 * Draws the clip stage's transfer curve and lets the pointer edit the advanced curve parameters.
 * Each frame, Draw refreshes the cached parameter values and re-places the handles if any changed.
 * It then samples the curve into mPicture and redraws the cached layer only when that sample, the
 * layout, the blend or the layer's size differs from what the layer holds. The layer is
 * composited, and the handles and level dots are drawn over it. Handles and the curve are placed
 * in 0..1 plot fractions and mapped to the screen through mPlotRect, so OnResize must set
 * mPlotRect before ComputeCurveLayout runs. A drag inverts that placement, writes the slots and
 * places the handles again.
 */
#include "IVClipDisplayControlOrv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DisplayDrawing.h"
#include "IGraphics.h"
#include "SlotValues.h"

namespace ferrolith::displays {

using iplug::igraphics::IColor;
using iplug::igraphics::IFillPattern;
using iplug::igraphics::IText;

namespace {

// Half the span of both axes: Norm maps -1.2 to 0, 0 to 0.5 and +1.2 to 1.
constexpr float kAxisHalf = 1.2f;
// Handles 0 and 1 belong to the positive half-wave and 2 and 3 to the negative one; each handle's
// x comes from A or C and its y from B or D.
constexpr std::array<int, 4> kHandleXSlot{IVClipDisplayControlOrv::kSlotAdvPA, IVClipDisplayControlOrv::kSlotAdvPC,
                                          IVClipDisplayControlOrv::kSlotAdvNA, IVClipDisplayControlOrv::kSlotAdvNC};
constexpr std::array<int, 4> kHandleYSlot{IVClipDisplayControlOrv::kSlotAdvPB, IVClipDisplayControlOrv::kSlotAdvPD,
                                          IVClipDisplayControlOrv::kSlotAdvNB, IVClipDisplayControlOrv::kSlotAdvND};
const IColor kLightGrey{255, 240, 240, 240};

// The picture's head: whether the ceiling lines show and the curve at both ceilings.
constexpr size_t kPictureShowsLines = 0, kPictureCeilingP = 1, kPictureCeilingN = 2, kPictureHead = 3;

// An amplitude of -1.2 .. +1.2 as a position 0 .. 1.
float Norm(float v) { return (v + kAxisHalf) / (2.f * kAxisHalf); }

// Returns a copy of c with only its alpha replaced.
IColor WithAlpha(IColor c, int alpha) {
  c.A = alpha;
  return c;
}

} // namespace

IVClipDisplayControlOrv::IVClipDisplayControlOrv(const IRECT& bounds, std::initializer_list<int> params,
                                                 const char* label, const IVStyle& style, float curveThickness,
                                                 ClipCurveFunc curve)
    : IControl(bounds, params), IVectorBase(style, false, false), mCurveThickness(curveThickness),
      mCurve(std::move(curve)) {
  // -1 marks every slot as unread, so the first Draw reports a change unless every slot really is
  // -1, and the handles get placed.
  mParamCache.fill(-1.0);
  AttachIControl(this, label);
}

void IVClipDisplayControlOrv::SetViewMode(int curveMode) {
  // Modes 0 to 4 show the level dots and ceiling lines, mode 4 alone adds the handles, and any
  // other mode hides all three. The flags are atomics because this may run on the audio thread.
  const bool known = curveMode >= 0 && curveMode <= 4;
  mShowLevelMarker.store(known, std::memory_order_relaxed);
  mShowCeilingLines.store(known, std::memory_order_relaxed);
  mShowAdvHandles.store(curveMode == 4, std::memory_order_relaxed);
}

void IVClipDisplayControlOrv::SetLevelMarker(float level) {
  // Non-finite or non-positive levels become 0, so DrawLevelMarker only ever sees a finite value
  // of 0 or more.
  mLevelMarker = std::isfinite(level) && level > 0.f ? level : 0.f;
  SetDirty(false);
}

void IVClipDisplayControlOrv::FollowCurve() {
  // RefreshPicture leaves mLayerPicture alone, so the Draw that follows finds the same difference
  // and redraws the layer.
  if (!IsHidden() && RefreshPicture()) SetDirty(false);
}

float IVClipDisplayControlOrv::RealValue(int slot) const { return static_cast<float>(SlotRealValue(*this, slot)); }

// Converts dB to a linear gain as 10^(dB/20); for example, -6 dB gives about 0.501.
float IVClipDisplayControlOrv::CeilingGain(int slot) const { return std::exp(RealValue(slot) * std::log(10.f) / 20.f); }

float IVClipDisplayControlOrv::NegativeCeilingGain() const {
  // While the ceilings are linked, the negative half-wave uses the positive ceiling.
  return CeilingGain(RealValue(kSlotLinkCeiling) >= 0.5f ? kSlotCeilingP : kSlotCeilingN);
}

// Without a curve function the transfer is the identity line.
float IVClipDisplayControlOrv::Curve(float x) const { return mCurve ? mCurve(x, kClipCurvePoint) : x; }

bool IVClipDisplayControlOrv::NegativeHandlesActive() const {
  return RealValue(kSlotDualMode) >= 0.5f && RealValue(kSlotLinkTone) < 0.5f;
}

bool IVClipDisplayControlOrv::HandleActive(int handle) const {
  // Handles that are not drawn neither answer the pointer nor move.
  if (!mShowAdvHandles.load(std::memory_order_relaxed)) return false;
  // Handles 0 and 1 are active whenever the handles show; 2 and 3 also need NegativeHandlesActive.
  return handle < 2 || NegativeHandlesActive();
}

void IVClipDisplayControlOrv::OnResize() {
  // The plot is the widget rectangle inset by 16 points on each side. The handles are placed after
  // it because their hit rectangles are in screen points, and mLayerChanged forces the layer to be
  // redrawn at the new size.
  SetTargetRECT(LayoutRects(GetRECT()));
  const IRECT& w = GetWidgetRect();
  mPlotRect = IRECT(w.L + kPlotInset, w.T + kPlotInset, w.R - kPlotInset, w.B - kPlotInset);
  ComputeCurveLayout();
  mLayerChanged = true;
  SetDirty(false);
}

bool IVClipDisplayControlOrv::RefreshParamCache() {
  bool changed = false;
  for (int i = 0; i < kNumSlots; ++i) {
    const double value = RealValue(i);
    // Exact comparison: any difference, however small, counts as a change and re-places the
    // handles.
    if (value != mParamCache[static_cast<size_t>(i)]) {
      mParamCache[static_cast<size_t>(i)] = value;
      changed = true;
    }
  }
  return changed;
}

void IVClipDisplayControlOrv::ComputeCurveLayout() {
  // Each handle is placed as a fraction of a reference point on the curve: x is the ceiling gain
  // (negated for handles 2 and 3) and y is the curve's output there. For example, with a 0 dB
  // ceiling cP is 1, and A = 50 gives x = Norm(0.5) = 1.7 / 2.4 ≈ 0.708.
  const float cP = CeilingGain(kSlotCeilingP), yP = Curve(cP);
  const float c = -NegativeCeilingGain(), yN = Curve(c);
  const std::array<float, 4> xRef{cP, cP, c, c}, yRef{yP, yP, yN, yN};
  for (size_t h = 0; h < kNumHandles; ++h) {
    const float a = RealValue(kHandleXSlot[h]) / 100.f, b = RealValue(kHandleYSlot[h]) / 100.f;
    mHandle[h] = {Norm(a * xRef[h]), Norm(b * yRef[h])};
    // Even handles hang from their ceiling point on the curve, odd ones from the origin; the hover
    // line is drawn to this anchor.
    mAnchor[h] = h % 2 == 0 ? Point{Norm(xRef[h]), Norm(yRef[h])} : Point{0.5f, 0.5f};
    const Point s = ToScreen(mHandle[h]);
    // The hit area is a square reaching 8 points from the handle's centre, 16 points wide.
    mHandleRect[h] = IRECT(s.x - kHandleReach, s.y - kHandleReach, s.x + kHandleReach, s.y + kHandleReach);
  }
}

void IVClipDisplayControlOrv::Draw(IGraphics& g) {
  if (RefreshParamCache()) ComputeCurveLayout();
  const bool pictureChanged = RefreshPicture();
  // The layer is redrawn when the sampled values, the layout, the blend or the layer's bounds or
  // scale no longer match what it holds.
  if (pictureChanged || mLayerChanged || mLayerBlend != GetBlend() || !g.IsLayerCurrent(mCurveLayer, GetRECT())) {
    g.StartLayer(mCurveLayer, GetRECT());
    DrawLayerContent(g);
    g.EndLayer();
    // What the layer now shows becomes the reference for the next comparison in RefreshPicture.
    mLayerPicture.assign(mPicture.begin(), mPicture.end());
    mLayerChanged = false;
    mLayerBlend = GetBlend();
    ++mCurveLayerDraws;
  }
  // The layer was drawn clipped to the control; a clip on whole pixels (the frame's own) lets it
  // be composited without a partly covering edge.
  g.PathClipRegion();
  g.DrawLayer(mCurveLayer);
  // Handles and dots are placed in the plot, so without a plot area there is nothing to place them
  // in.
  if (!mPlotRect.HasArea()) return;
  if (mShowAdvHandles.load(std::memory_order_relaxed)) DrawAdvHandles(g);
  if (mShowLevelMarker.load(std::memory_order_relaxed) && !IsDisabled()) DrawLevelMarker(g);
}

bool IVClipDisplayControlOrv::RefreshPicture() {
  mPicture.clear();
  // A plot without area has nothing to show; the curve is not evaluated either.
  if (mPlotRect.HasArea()) {
    const bool lines = mShowCeilingLines.load(std::memory_order_relaxed);
    // The head is always three values; when the lines are hidden it stays at zero, so toggling the
    // lines alone changes the picture.
    mPicture.resize(kPictureHead, 0.f);
    if (lines) {
      const float cP = CeilingGain(kSlotCeilingP);
      // Outside dual mode, both half-waves use the positive ceiling.
      const float cN = RealValue(kSlotDualMode) >= 0.5f ? NegativeCeilingGain() : cP;
      mPicture[kPictureShowsLines] = 1.f;
      mPicture[kPictureCeilingP] = Curve(cP);
      mPicture[kPictureCeilingN] = Curve(-cN);
    }
    const float w = mPlotRect.W();
    // One sample per whole plot column plus one. For example, a width of 200.5 gives 201 samples.
    const int n = static_cast<int>(w);
    // The sweep markers bracket the run of point evaluations so the curve function can tell a
    // sweep from a single point.
    if (mCurve) mCurve(0.f, kClipCurveSweepBegin);
    // Column i maps to the input i / w * 2.4 - 1.2: it starts at -1.2 and reaches +1.2 only when
    // the width is whole.
    for (int i = 0; i <= n; ++i) mPicture.push_back(Curve(static_cast<float>(i) / w * 2.f * kAxisHalf - kAxisHalf));
    if (mCurve) mCurve(0.f, kClipCurveSweepEnd);
  }
  // Compared bit for bit: a point the curve cannot give (NaN) is the same as before when it is
  // the same NaN.
  return mPicture.size() != mLayerPicture.size() ||
         (!mPicture.empty() &&
          std::memcmp(mPicture.data(), mLayerPicture.data(), mPicture.size() * sizeof(float)) != 0);
}

void IVClipDisplayControlOrv::DrawLayerContent(IGraphics& g) {
  ClipToRect(g, *this, GetRECT());
  DrawBackground(g, GetRECT());
  DrawLabel(g);
  if (mStyle.drawFrame)
    g.DrawRect(mStyle.GetColor(iplug::igraphics::kFR), GetWidgetRect(), GetBlend(), mStyle.frameThickness);
  // An empty picture means the plot has no area, so only the background, label and frame are
  // drawn.
  if (mPicture.empty()) return;
  DrawGrid(g);
  if (mPicture[kPictureShowsLines] != 0.f) DrawCeilingLines(g);
  DrawCurve(g);
}

void IVClipDisplayControlOrv::DrawGrid(IGraphics& g) {
  const IRECT& p = mPlotRect;
  const IColor frame = mStyle.GetColor(iplug::igraphics::kFR);
  const IColor centre = WithAlpha(frame, 127), outer = WithAlpha(frame, 76);
  // Since Norm(1) = 2.2 / 2.4 = 11/12, these outer lines sit at -1 and +1 on both axes.
  const float lo = 1.f / 12.f, hi = 11.f / 12.f;
  DrawHorizontalLineInRect(g, centre, p, 0.5f, GetBlend(), 2.f);
  DrawHorizontalLineInRect(g, outer, p, lo, GetBlend(), 1.f);
  DrawHorizontalLineInRect(g, outer, p, hi, GetBlend(), 1.f);
  DrawVerticalLineInRect(g, centre, p, 0.5f, GetBlend(), 2.f);
  DrawVerticalLineInRect(g, outer, p, lo, GetBlend(), 1.f);
  DrawVerticalLineInRect(g, outer, p, hi, GetBlend(), 1.f);
  IRECT box;
  // The label box is sized for the widest expected value text, then placed at the plot's top-right
  // and bottom-left corners.
  g.MeasureText(mStyle.valueText, "-99.9", box);
  g.DrawText(mStyle.labelText, "+1", box.GetTranslated(p.R, p.T), GetBlend());
  g.DrawText(mStyle.labelText, "-1", box.GetTranslated(p.L, p.B + box.H()), GetBlend());
}

void IVClipDisplayControlOrv::DrawCeilingLines(IGraphics& g) {
  const IRECT& p = mPlotRect;
  ClipToRect(g, *this, p);
  const IColor color = WithAlpha(mStyle.GetColor(iplug::igraphics::kFR), 178);
  for (const size_t k : {kPictureCeilingP, kPictureCeilingN}) {
    // Both dotted lines sit at the curve's output at the ceiling, used as a fraction for the
    // horizontal and the vertical line alike; a non-finite output draws neither.
    const float pos = Norm(mPicture[k]);
    if (!std::isfinite(pos)) continue;
    const float y = p.B - pos * p.H(), x = p.L + pos * p.W();
    DrawDottedLine(g, color, p.L, y, p.R, y, GetBlend(), 1.f, 5.f);
    DrawDottedLine(g, color, x, p.T, x, p.B, GetBlend(), 1.f, 5.f);
  }
}

void IVClipDisplayControlOrv::DrawCurve(IGraphics& g) {
  const IRECT& p = mPlotRect;
  ClipToRect(g, *this, p);
  const float w = p.W();
  bool needMove = true, any = false;
  for (size_t i = kPictureHead; i < mPicture.size(); ++i) {
    // Sample i sits at column i of the plot, as a fraction of its width.
    const float t = static_cast<float>(i - kPictureHead) / w;
    const float y = mPicture[i];
    // A point the curve cannot give is left out; the line resumes at the next one.
    if (!std::isfinite(y)) {
      needMove = true;
      continue;
    }
    const Point s = ToScreen({t, Norm(y)});
    if (needMove) {
      g.PathMoveTo(s.x, s.y);
      needMove = false;
    } else {
      g.PathLineTo(s.x, s.y);
      // A stroke needs at least one segment; a path that only moved is cleared instead, so it is
      // not left for a later stroke.
      any = true;
    }
  }
  if (any) {
    g.PathStroke(IFillPattern(mStyle.GetColor(iplug::igraphics::kX1)), mCurveThickness, GetBlend());
  } else {
    g.PathClear();
  }
}

void IVClipDisplayControlOrv::DrawAdvHandles(IGraphics& g) {
  ClipToRect(g, *this, mPlotRect);
  const IColor ring = WithAlpha(kLightGrey, 127), hover = WithAlpha(kLightGrey, 76);
  for (int h = 0; h < kNumHandles; ++h) {
    if (!HandleActive(h)) continue;
    const Point s = HandleScreenPoint(h);
    // A hovered handle gets a line back to its anchor and a filled disc; every active handle gets
    // the ring.
    if (mHover[static_cast<size_t>(h)]) {
      const Point a = ToScreen(mAnchor[static_cast<size_t>(h)]);
      g.DrawLine(hover, s.x, s.y, a.x, a.y, 1.f, 1.f);
      g.FillCircle(hover, s.x, s.y, 8.f, GetBlend());
    }
    g.DrawCircle(ring, s.x, s.y, 4.f, GetBlend(), 2.f);
  }
}

void IVClipDisplayControlOrv::DrawLevelMarker(IGraphics& g) {
  ClipToRect(g, *this, mPlotRect);
  const IColor color = mStyle.GetColor(iplug::igraphics::kX1);
  // Capped at 1.15 so the dots stay inside the ±1.2 axis; after SetLevelMarker, c is never
  // negative.
  const float c = std::min(mLevelMarker, 1.15f);
  const float yP = Norm(Curve(c)), yN = Norm(Curve(-c));
  const Point a = ToScreen({Norm(c), yP}), b = ToScreen({Norm(-c), yN});
  if (std::isfinite(a.y)) g.FillCircle(color, a.x, a.y, 3.f, GetBlend());
  if (std::isfinite(b.y)) g.FillCircle(color, b.x, b.y, 3.f, GetBlend());
}

void IVClipDisplayControlOrv::OnMouseOver(float x, float y, const IMouseMod&) {
  for (int h = 0; h < kNumHandles; ++h)
    mHover[static_cast<size_t>(h)] = HandleActive(h) && mHandleRect[static_cast<size_t>(h)].Contains(x, y);
  SetDirty(false);
}

void IVClipDisplayControlOrv::OnMouseOut() {
  mHover.fill(false);
  SetDirty(false);
}

void IVClipDisplayControlOrv::OnMouseDown(float, float, const IMouseMod&) { mGesture.Begin(*this); }

void IVClipDisplayControlOrv::OnMouseUp(float, float, const IMouseMod&) { mGesture.End(); }

void IVClipDisplayControlOrv::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod) {
  int dragged = -1;
  for (int h = 0; h < kNumHandles; ++h)
    if (mHover[static_cast<size_t>(h)] && HandleActive(h)) dragged = h;
  const float w = mPlotRect.W(), hgt = mPlotRect.H();
  // Without a hovered handle, a plot size or finite deltas, the drag moves nothing and only asks
  // for a redraw.
  if (dragged < 0 || !(w > 0.f) || !(hgt > 0.f) || !std::isfinite(dX) || !std::isfinite(dY)) {
    SetDirty(false);
    return;
  }
  // Shift slows the drag tenfold.
  const float gear = mod.S ? 0.1f : 1.f;
  // The inverse of the placement in ComputeCurveLayout, with the same ceiling, so the handle
  // follows the pointer.
  const float c = dragged < 2 ? CeilingGain(kSlotCeilingP) : -NegativeCeilingGain();
  const float yc = Curve(c);
  const auto h = static_cast<size_t>(dragged);
  const float span = 2.f * kAxisHalf * 100.f;
  // A move of dX points is dX / w of the plot, or dX / w * 2.4 in amplitude, which divided by the
  // ceiling and scaled by 100 is a change in percent. For example, with w = 240 and c = 1, a
  // 10-point move adds 10 percent. The y axis subtracts because screen y grows downward.
  const float newX = RealValue(kHandleXSlot[h]) + dX / w / c * span * gear;
  const float newY = RealValue(kHandleYSlot[h]) - dY / hgt / yc * span * gear;
  SetSlotFromRealValue(*this, kHandleXSlot[h], newX);
  SetSlotFromRealValue(*this, kHandleYSlot[h], newY);
  // The handles are placed again at once so the hover rectangle follows the handle during the
  // drag.
  ComputeCurveLayout();
  mGesture.SendChanges(*this);
}

} // namespace ferrolith::displays

/*
 * A segmented level meter with one bar per channel; the class is a template, and only the
 * two-channel meter is built here. Incoming levels are first sanitized. They trigger a repaint
 * only when what would be shown changes, meaning the lit row, the hold row, the ceiling row or the
 * readout text. Even then only the horizontal bands whose pixels differ are repainted, or the
 * whole control when too many bands differ. Two cached layers hold the scale and the segment rows,
 * one dim and one lit. Draw composites the dim layer, draws the lit layer from the highest lit row
 * down, strokes the hold and ceiling lines, and finally records what it showed as the baseline for
 * the next comparison.
 */
#include "IVMeterControlOrv.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "DisplayDrawing.h"
#include "DisplayLevels.h"
#include "IEditorDelegate.h"
#include "IGraphics.h"
#include "IParam.h"
#include "SlotValues.h"

namespace ferrolith::displays {

using iplug::igraphics::IFillPattern;

namespace {
IColor WithAlpha(IColor c, int alpha) {
  c.A = alpha;
  return c;
}

// How far a segment line (3 points thick, antialiased) reaches from its middle.
constexpr float kLineReach = 3.f;
// The room kept clear around a scale label, beside and above and below its text.
constexpr float kLabelGapSide = 2.f;
constexpr float kLabelGapAbove = 1.f;
} // namespace

// Levels, holds and maxima start at the meter floor, and the bar rectangles are laid out at once
// so state can be computed before the first resize.
template <int NChannels>
IVMeterControlOrv<NChannels>::IVMeterControlOrv(const IRECT& bounds, int paramIdx, int actionTag, const char* label,
                                                const IVStyle& style, float barInset, bool drawBackground)
    : IControl(bounds, paramIdx), IVectorBase(style, false, false), mDrawBackground(drawBackground),
      mBarInset(barInset), mActionTag(actionTag) {
  mBarColor.fill(IColor(255, 127, 127, 127));
  mHoldColor.fill(IColor(255, 127, 127, 127));
  mLevelDB.fill(kMeterFloorDB);
  mHoldDB.fill(kMeterFloorDB);
  mMaxDB.fill(kMeterFloorDB);
  mCeilingMarkerDB = kMeterFloorDB;
  AttachIControl(this, label);
  LayoutMeterRects();
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::SetChannelLevels(int channel, float levelDB, float holdDB, float maxDB) {
  // Out-of-range channels are ignored. Values are compared after sanitizing, so a repeated NaN
  // becomes the same floor and causes no repaint.
  if (channel < 0 || channel >= NChannels) return;
  const auto c = static_cast<size_t>(channel);
  const float level = SanitizeDB(levelDB), hold = SanitizeDB(holdDB), maximum = SanitizeDB(maxDB);
  if (level == mLevelDB[c] && hold == mHoldDB[c] && maximum == mMaxDB[c]) return;
  mLevelDB[c] = level;
  mHoldDB[c] = hold;
  mMaxDB[c] = maximum;
  SetDirtyIfShownChanged();
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::SetCeilingMarker(float db) {
  const float ceiling = SanitizeDB(db);
  if (ceiling == mCeilingMarkerDB) return;
  mCeilingMarkerDB = ceiling;
  SetDirtyIfShownChanged();
}

template <int NChannels>
typename IVMeterControlOrv<NChannels>::ShownState IVMeterControlOrv<NChannels>::CurrentShownState() const {
  ShownState state;
  for (size_t c = 0; c < NChannels; ++c) {
    state.litY[c] = LitSegmentY(mBarRect[c], mLevelDB[c]);
    state.holdY[c] = MarkSegmentY(mBarRect[c], mHoldDB[c]);
  }
  // The bars share their top and bottom: one marker position serves both.
  state.ceilingY = MarkSegmentY(mBarRect[0], mCeilingMarkerDB);
  state.readout = PeakReadoutText(*std::max_element(mMaxDB.begin(), mMaxDB.end()));
  return state;
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::SetDirtyIfShownChanged() {
  // Levels move a little every tick; many of those moves stay within a segment.
  if (IsDirty()) return;
  ShownState now = CurrentShownState();
  if (now == mShownState) return;
  // The rows whose pixels differ between what is shown and what is to be shown: the lit layer
  // starts in the gap above the highest lit segment, the hold and ceiling lines are segments.
  Bands marked{};
  auto mark = [&](float top, float bottom) {
    for (int b = 0; b < kNumBands; ++b) {
      const IRECT band = BandRect(b);
      // Bands are marked when they overlap the span strictly.
      if (top < band.B && bottom > band.T) marked[static_cast<size_t>(b)] = true;
    }
  };
  const float gap = kSegmentPitch / 2.f + 1.f;
  for (size_t c = 0; c < NChannels; ++c) {
    const float wasLit = mShownState.litY[c], isLit = now.litY[c];
    // For the lit bar, everything from the gap above the higher lit row down to the lower one
    // changes. For example, moving from 100 to 80 marks 80 - gap to 100.
    if (wasLit != isLit) mark(std::min(wasLit, isLit) - gap, std::max(wasLit, isLit));
    const float wasHeld = mShownState.holdY[c], isHeld = now.holdY[c];
    // Both the old and the new hold row are marked, each with the line's reach above and below it.
    if (wasHeld != isHeld)
      for (float y : {wasHeld, isHeld}) mark(y - kLineReach, y + kLineReach);
  }
  if (mShownState.ceilingY != now.ceilingY)
    for (float y : {mShownState.ceilingY, now.ceilingY}) mark(y - kLineReach, y + kLineReach);
  if (mShownState.readout != now.readout) mark(GetValueRect().T - 1.f, GetValueRect().B + 1.f);
  // The baseline moves forward here, so the next level change is compared with what these band
  // repaints will show.
  mShownState = std::move(now);
  RedrawBands(marked);
}

template <int NChannels>
IRECT IVMeterControlOrv<NChannels>::BandRect(int band) const {
  const IRECT& r = GetRECT();
  const float h = r.H() / static_cast<float>(kNumBands);
  const float top = r.T + h * static_cast<float>(band);
  // The bands are equal strips across the full control width; the last one ends exactly at the
  // bottom so that rounding leaves no uncovered rows.
  return IRECT(r.L, top, r.R, band == kNumBands - 1 ? r.B : top + h);
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::RedrawBands(const Bands& marked) {
  const auto count = std::count(marked.begin(), marked.end(), true);
  // The static_assert keeps the number of bands repainted one by one within the control's
  // dirty-part list; more marked bands repaint the whole control instead.
  static_assert(kMaxBandsMarked <= iplug::igraphics::IControl::kMaxDirtyParts);
  if (count > kMaxBandsMarked) {
    SetDirty(false);
    return;
  }
  for (int b = 0; b < kNumBands; ++b)
    if (marked[static_cast<size_t>(b)]) SetDirtyPart(BandRect(b));
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::Configure(const Config& config) {
  mShowScaleLines = true;
  mShowScaleLabels = true;
  // Showing the scale labels changes the label gaps, and squareLaw is set before SetScale so that
  // the scale mapping uses it. The layers are then rebuilt.
  LayoutMeterRects();
  mBarEnabled.fill(true);
  mBarColor.fill(config.barColor);
  mHoldColor.fill(config.holdColor);
  mShowCeilingMarker = config.showCeilingMarker;
  mCeilingMarkerColor = config.ceilingMarkerColor;
  mShowPeakReadout = true;
  mScale.squareLaw = config.squareLaw;
  mScale.SetScale(mScaleIndex);
  mLayersChanged = true;
  SetDirty(false);
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::LayoutMeterRects() {
  mLayersChanged = true;
  const IRECT& w = GetWidgetRect();
  const float half = w.W() / 2.f;
  mMeterArea = IRECT(w.L, w.T + mBarInset, w.R, w.B - mBarInset);
  // Two bars split the widget at its middle with 1 point trimmed on each side, leaving a 2-point
  // gap. Other counts use equal columns with the same trim. Both are inset vertically by
  // mBarInset.
  if constexpr (NChannels == 2) {
    mBarRect[0] = IRECT(w.L + 1.f, w.T + mBarInset, w.L + half - 1.f, w.B - mBarInset);
    mBarRect[1] = IRECT(w.L + half + 1.f, w.T + mBarInset, w.R - 1.f, w.B - mBarInset);
  } else {
    const float each = w.W() / static_cast<float>(NChannels);
    for (int c = 0; c < NChannels; ++c) {
      const float l = w.L + each * static_cast<float>(c);
      mBarRect[static_cast<size_t>(c)] = IRECT(l + 1.f, w.T + mBarInset, l + each - 1.f, w.B - mBarInset);
    }
  }
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::OnMouseDown(float, float, const IMouseMod&) {
  // A set action tag is reported to the delegate as a parameter change from the UI with an offset
  // of -1.
  if (mActionTag != -1 && GetDelegate()) GetDelegate()->OnParameterChange(mActionTag, iplug::kUI, -1);
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::OnMouseWheel(float, float, const IMouseMod&, float d) {
  const iplug::IParam* param = GetParam(0);
  if (!param || !std::isfinite(d)) return;
  // Subtracts the wheel delta from parameter 0, so a positive delta lowers the value;
  // SetDirty(true) sends the change on.
  SetSlotFromRealValue(*this, 0, SlotRealValue(*this, 0) - static_cast<double>(d));
  SetDirty(true);
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::OnResize() {
  SetTargetRECT(LayoutRects(GetRECT()));
  LayoutMeterRects();
  SetDirty(false);
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::UpdateRangeFromParam() {
  const iplug::IParam* param = GetParam(0);
  if (!param) return;
  // The scale index is the parameter's real value truncated to an int; changes within 1e-5 are
  // ignored. Only the bottom of the range follows the index, and the top is kept.
  const double value = param->FromNormalized(GetValue(0));
  if (std::fabs(value - static_cast<double>(mScaleIndex)) <= 1e-5) return;
  mScaleIndex = static_cast<int>(value);
  mScale.SetRange(ScaleRangeBottom(mScaleIndex), mScale.rangeMax);
  mLayersChanged = true;
  SetDirty(false);
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::Draw(IGraphics& g) {
  ClipToRect(g, *this, GetRECT());
  if (mDrawBackground) DrawBackground(g, GetRECT());
  if (mStyle.drawFrame)
    g.DrawRect(mStyle.GetColor(iplug::igraphics::kFR), GetWidgetRect(), GetBlend(), mStyle.frameThickness);
  DrawLabel(g);
  DrawWidget(g);
  // The clip is reset because DrawWidget leaves it on the last bar drawn, which would cut off the
  // readout.
  ClipToRect(g, *this, GetRECT());
  DrawValue(g, false);
  // The baseline is what was just painted, so SetDirtyIfShownChanged compares new levels against
  // it.
  mShownState = CurrentShownState();
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::DrawWidget(IGraphics& g) {
  // The range is read here, during drawing, so the layers built next already use the current
  // scale.
  UpdateRangeFromParam();
  UpdateLayers(g);
  ClipToRect(g, *this, GetRECT());
  // The dim layer is drawn whole; each bar's lit part and lines are drawn over it.
  g.DrawLayer(mDarkLayer);
  for (int c = 0; c < NChannels; ++c)
    if (mBarEnabled[static_cast<size_t>(c)]) DrawBar(g, c);
  if (mShowCeilingMarker)
    for (const IRECT& bar : mBarRect) DrawCeilingMarker(g, bar);
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::UpdateLayers(IGraphics& g) {
  const IRECT r = LayerBounds();
  // Both layers are rebuilt when the layout or configuration changed, the blend differs, or either
  // layer is stale for the current bounds or scale.
  if (!mLayersChanged && mLayerBlend == GetBlend() && g.IsLayerCurrent(mDarkLayer, r) && g.IsLayerCurrent(mLitLayer, r))
    return;
  // The label gaps must be known before the rows are stroked, since the rows skip around the
  // labels.
  UpdateLabelGaps(g);
  for (bool lit : {false, true}) {
    g.StartLayer(lit ? mLitLayer : mDarkLayer, r);
    DrawScale(g);
    for (int c = 0; c < NChannels; ++c)
      if (mBarEnabled[static_cast<size_t>(c)]) DrawSegments(g, c, lit);
    g.EndLayer();
  }
  mLayersChanged = false;
  mLayerBlend = GetBlend();
}

template <int NChannels>
IRECT IVMeterControlOrv<NChannels>::ScaleRect() const {
  const IRECT& a = mMeterArea;
  // Reaches half a label height above the meter area, so the top label's upper half is not
  // clipped.
  return IRECT(a.L, a.T - mStyle.labelText.size / 2.f, a.R, a.B);
}

template <int NChannels>
IRECT IVMeterControlOrv<NChannels>::LayerBounds() const {
  // Everything the layers hold is clipped to the scale's rectangle or to a bar.
  IRECT bounds = ScaleRect();
  for (const IRECT& bar : mBarRect) bounds = bounds.Union(bar);
  bounds = bounds.Intersect(GetRECT());
  // Falls back to the whole control when the union clipped to it is empty.
  return bounds.HasArea() ? bounds : GetRECT();
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::DrawScale(IGraphics& g) {
  const IRECT& a = mMeterArea;
  if (!a.HasArea()) return;
  // Scale lines span the outer quarter on each side, and labels sit centred in the middle.
  const float q = a.W() / 4.f;
  ClipToRect(g, *this, ScaleRect());
  IText labelStyle = mStyle.labelText;
  labelStyle.fgColor = labelStyle.fgColor.WithContrast(76);
  IRECT box;
  g.MeasureText(labelStyle, "-99", box);
  const IColor line = mStyle.GetColor(iplug::igraphics::kFG);
  for (const ScaleMark& mark : ScaleMarks(mScaleIndex)) {
    if (!mark.enabled) continue;
    const float p = mScale.Position(mark.dB);
    if (mShowScaleLines && mark.line) {
      // The 0 dB line gets a contrast-adjusted colour to set it apart from the other scale lines.
      const IColor color = mark.dB == 0.f ? line.WithContrast(76) : line;
      DrawHorizontalLineInRect(g, color, IRECT(a.L, a.T, a.L + q, a.B), p, GetBlend(), mStyle.frameThickness);
      DrawHorizontalLineInRect(g, color, IRECT(a.R - q, a.T, a.R, a.B), p, GetBlend(), mStyle.frameThickness);
    }
    if (mShowScaleLabels && mark.label) {
      const float y = a.B - p * a.H(), cx = a.MW();
      g.DrawText(labelStyle, Format("%.0f", static_cast<double>(mark.dB)).c_str(),
                 IRECT(cx - box.W() / 2.f, y - box.H() / 2.f, cx + box.W() / 2.f, y + box.H() / 2.f), GetBlend());
    }
  }
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::UpdateLabelGaps(IGraphics& g) {
  mLabelGaps.clear();
  const IRECT& a = mMeterArea;
  if (!mShowScaleLabels || !a.HasArea()) return;
  // Digits and the minus sign stand about three quarters of the type size high.
  const float halfHeight = 0.375f * mStyle.labelText.size + kLabelGapAbove;
  for (const ScaleMark& mark : ScaleMarks(mScaleIndex)) {
    if (!mark.enabled || !mark.label) continue;
    IRECT text;
    const float halfWidth =
        g.MeasureText(mStyle.labelText, Format("%.0f", static_cast<double>(mark.dB)).c_str(), text) / 2.f +
        kLabelGapSide;
    const float y = a.B - mScale.Position(mark.dB) * a.H(), cx = a.MW();
    mLabelGaps.emplace_back(cx - halfWidth, y - halfHeight, cx + halfWidth, y + halfHeight);
  }
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::AddSegmentRow(IGraphics& g, float left, float right, float y) const {
  const float reach = kSegmentThickness / 2.f;
  std::vector<std::pair<float, float>> cuts;
  for (const IRECT& gap : mLabelGaps)
    if (y + reach > gap.T && y - reach < gap.B && gap.R > left && gap.L < right) cuts.emplace_back(gap.L, gap.R);
  std::sort(cuts.begin(), cuts.end());
  float x = left;
  for (const auto& [cutLeft, cutRight] : cuts) {
    if (cutLeft > x) {
      g.PathMoveTo(x, y);
      g.PathLineTo(cutLeft, y);
    }
    // Sorting by left edge and moving x to the furthest right edge merges overlapping gaps. For
    // example, a row 0..40 with gaps 10..20 and 15..25 draws 0..10 and 25..40.
    x = std::max(x, cutRight);
  }
  if (x < right) {
    g.PathMoveTo(x, y);
    g.PathLineTo(right, y);
  }
}

template <int NChannels>
float IVMeterControlOrv<NChannels>::MarkSegmentY(const IRECT& bar, float db) const {
  // Returns the lowest row strictly above the level's y, scanning a little below the bar's bottom.
  // If none is found it returns a row below the bar, which the clip hides.
  const float limit = bar.B - mScale.Position(db) * bar.H();
  float found = bar.B + 8.f;
  for (float y = bar.T + 2.f; y < bar.B + 8.f; y += kSegmentPitch)
    if (y < limit) found = y;
  return found;
}

template <int NChannels>
float IVMeterControlOrv<NChannels>::LitSegmentY(const IRECT& bar, float db) const {
  const float limit = bar.B - mScale.Position(db) * bar.H();
  // Returns the topmost row below the level's y; past the bar's bottom nothing is lit, which
  // DrawBar checks with litY < r.B.
  for (float y = bar.T + 2.f; y < bar.B; y += kSegmentPitch)
    if (y > limit) return y;
  return bar.B + 8.f;
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::DrawSegments(IGraphics& g, int channel, bool lit) {
  const auto c = static_cast<size_t>(channel);
  const IRECT& r = mBarRect[c];
  if (!r.HasArea()) return;
  ClipToRect(g, *this, r);
  const IColor& color = mBarColor[c];
  // Every row is stroked faintly in both layers; stroking consumes the path, so the rows are added
  // again for the bright pass.
  for (float y = r.T + 2.f; y < r.B; y += kSegmentPitch) AddSegmentRow(g, r.L, r.R, y);
  g.PathStroke(IFillPattern::CreateLinearGradient(r.L, r.T, r.L, r.B,
                                                  {{WithAlpha(color, 12), 0.f}, {WithAlpha(color, 0), 1.f}}),
               kSegmentThickness, GetBlend());
  // Only the lit layer gets the bright gradient, fading from near-opaque at the top to faint at
  // the bottom.
  if (!lit) return;
  for (float y = r.T + 2.f; y < r.B; y += kSegmentPitch) AddSegmentRow(g, r.L, r.R, y);
  g.PathStroke(IFillPattern::CreateLinearGradient(r.L, r.T, r.L, r.B,
                                                  {{WithAlpha(color, 229), 0.f}, {WithAlpha(color, 25), 1.f}}),
               kSegmentThickness, GetBlend());
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::DrawBar(IGraphics& g, int channel) {
  const auto c = static_cast<size_t>(channel);
  const IRECT& r = mBarRect[c];
  if (!r.HasArea()) return;
  ClipToRect(g, *this, r);
  // The segments below the level are lit: the lit layer shows from the gap above the highest
  // of them down. The gap is a point high, so a pixel edge lies inside it at any scale.
  const float litY = LitSegmentY(r, mLevelDB[c]);
  if (litY < r.B) {
    // The lit layer is composited from the middle of the gap above the lit row, 1 point wider than
    // the bar and to 1 point past its bottom; the bar clip trims the excess.
    const float gapMiddle = litY - kSegmentPitch / 2.f;
    g.DrawLayer(mLitLayer, IRECT(r.L - 1.f, gapMiddle, r.R + 1.f, r.B + 1.f));
  }
  // The hold line is always stroked, at the row just above the hold level.
  AddSegmentRow(g, r.L, r.R, MarkSegmentY(r, mHoldDB[c]));
  g.PathStroke(IFillPattern(mHoldColor[c]), kSegmentThickness, GetBlend());
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::DrawCeilingMarker(IGraphics& g, const IRECT& bar) {
  if (!bar.HasArea()) return;
  ClipToRect(g, *this, bar);
  AddSegmentRow(g, bar.L, bar.R, MarkSegmentY(bar, mCeilingMarkerDB));
  g.PathStroke(IFillPattern(mCeilingMarkerColor), kSegmentThickness, GetBlend());
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::DrawValue(IGraphics& g, bool) {
  if (!mStyle.showValue || !mShowPeakReadout) return;
  // The readout shows the loudest channel's maximum.
  const float peak = *std::max_element(mMaxDB.begin(), mMaxDB.end());
  DrawPeakReadout(g, GetValueRect(), peak, mStyle.valueText, mStyle.labelText);
}

template <int NChannels>
std::string IVMeterControlOrv<NChannels>::PeakReadoutText(float db) {
  // Values above -100 dB show with a sign and two decimals, so -3.5 becomes "-3.50". The floor of
  // -144 shows as "-inf".
  return db > -100.f ? Format("%+.2f", static_cast<double>(db)) : std::string("-inf");
}

template <int NChannels>
void IVMeterControlOrv<NChannels>::DrawPeakReadout(IGraphics& g, const IRECT& r, float value, const IText& number,
                                                   const IText& second) {
  if (!r.HasArea()) return;
  ClipToRect(g, *this, r);
  const float w = r.W();
  // The number takes the left 65 percent, and the unit takes the right 30 percent, 4 points
  // smaller, in the second style's colour.
  g.DrawText(number, PeakReadoutText(value).c_str(), IRECT(r.L, r.T, r.L + 0.65f * w, r.B), GetBlend());
  IText unit = number;
  unit.size = number.size - 4.f;
  unit.fgColor = second.fgColor;
  unit.align = iplug::igraphics::EAlign::Far;
  g.DrawText(unit, " dBFS", IRECT(r.R - 0.3f * w, r.T, r.R, r.B), GetBlend());
}

// Only the two-channel meter is built; other channel counts need their own instantiation.
template class IVMeterControlOrv<2>;

} // namespace ferrolith::displays

#include "IVPeakLevelControlOrv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DisplayDrawing.h"
#include "DisplayLevels.h"
#include "IGraphics.h"

namespace ferrolith::displays {

using iplug::igraphics::IFillPattern;
using iplug::igraphics::IText;

namespace {
IColor WithAlpha(IColor c, int alpha) {
  c.A = alpha;
  return c;
}
const IColor kTraceFade{127, 26, 22, 49};

// Plots this tall or less carry no level labels.
constexpr float kMinLabelledHeight = 100.f;
// Room between a trace and the level labels beside it.
constexpr float kLabelGap = 3.f;
constexpr const char* kWidestLabel = "-99";

// The pixels r covers wholly, at scale s.
IRECT WholePixelsIn(const IRECT& r, float s) {
  return {std::ceil(r.L * s) / s, std::ceil(r.T * s) / s, std::floor(r.R * s) / s, std::floor(r.B * s) / s};
}
} // namespace

template <int NValues, int NSamples>
IVPeakLevelControlOrv<NValues, NSamples>::IVPeakLevelControlOrv(const IRECT& bounds, const char* label,
                                                                const IVStyle& style, bool drawBackground,
                                                                bool labelAbovePlot)
    : IControl(bounds, -1), IVectorBase(style, false, false), mDrawBackground(drawBackground),
      mLabelAbovePlot(labelAbovePlot) {
  mTraceEnabled.fill(true);
  mTraceColor = {IColor(255, 69, 148, 200), IColor(255, 66, 90, 173), IColor(255, 206, 56, 125),
                 IColor(223, 127, 127, 127), IColor(255, 200, 200, 200)};
  for (size_t t = 0; t < mTraceColor.size(); ++t) mFillColor[t] = WithAlpha(mTraceColor[t], mTraceColor[t].A - 128);
  mTraceFilled = {true, true, true, true, false};
  mLastRecord.channelCount = NValues;
  // The traces are copied onto the window with what lies under them, instead of blended.
  mTraceLayer.SetOpaque(true);
  AttachIControl(this, label);
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::OnDelegateMessage(int msgTag, int dataSize, const void* data) {
  if (msgTag != 0 || IsDisabled()) return;
  // A short message carries no record; taking the previous one again would add it twice.
  if (!data || dataSize < static_cast<int>(sizeof(PeakHistoryRecord))) return;
  std::memcpy(&mLastRecord, data, sizeof(PeakHistoryRecord));
  if (mLastRecord.reset != 0) {
    ClearHistory();
    return;
  }
  AddRecordValues();
  SetDirty(false);
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::AddRecordValues() {
  const int length = HistoryLength();
  if (length == 0) return;
  if (mInfiniteMode) {
    if (mFillIndex >= length) Halve();
    for (size_t t = 0; t < mTraces.size(); ++t)
      mTraces[t][static_cast<size_t>(mFillIndex)] = SanitizeAmp(mLastRecord.value[t]);
    ++mFillIndex;
    mTracesChanged = true; // the columns widen as the history fills
  } else {
    mPendingScroll = std::min(mPendingScroll + 1, length); // a whole history's scroll redraws all
    for (size_t t = 0; t < mTraces.size(); ++t) {
      std::vector<float>& trace = mTraces[t];
      std::move(trace.begin() + 1, trace.end(), trace.begin());
      trace.back() = SanitizeAmp(mLastRecord.value[t]);
    }
  }
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::Halve() {
  const size_t k = static_cast<size_t>(HistoryLength()) / 2;
  for (size_t t = 0; t < mTraces.size(); ++t) {
    std::vector<float>& trace = mTraces[t];
    const bool smaller = t == static_cast<size_t>(kInvertedTrace);
    for (size_t i = 0; i < k; ++i)
      trace[i] = smaller ? std::min(trace[2 * i], trace[2 * i + 1]) : std::max(trace[2 * i], trace[2 * i + 1]);
  }
  mFillIndex = static_cast<int>(k);
  mTracesChanged = true;
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::ClearHistory() {
  mFillIndex = 0;
  for (size_t t = 0; t < mTraces.size(); ++t)
    std::fill(mTraces[t].begin(), mTraces[t].end(), t == static_cast<size_t>(kInvertedTrace) ? 1.f : 0.f);
  mTracesChanged = true;
  SetDirty(false);
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::SetGainLines(float gain0, float gain1) {
  mGainLineValue = {SanitizeAmp(gain0), SanitizeAmp(gain1)};
  SetDirty(false);
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::Configure(const Config& config) {
  mScaleIndex = config.scaleIndex;
  mScale.SetScale(mScaleIndex);
  if (config.infiniteMode != mInfiniteMode) ClearHistory();
  mInfiniteMode = config.infiniteMode;
  mMsPerColumn = config.msPerColumn;
  mTraceColor = config.traceColor;
  mFillColor = config.fillColor;
  mTraceEnabled = config.traceEnabled;
  mTraceFilled = config.traceFilled;
  mGainLine = config.gainLine;
  mScale.squareLaw = config.squareLaw;
  mTracesChanged = true;
  SetDirty(false);
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::ResizeHistory() {
  const float width = mTraceRect.W();
  const int n = width >= 1.f ? static_cast<int>(width) : 0;
  if (n == HistoryLength()) return;
  for (size_t t = 0; t < mTraces.size(); ++t)
    mTraces[t].assign(static_cast<size_t>(n), t == static_cast<size_t>(kInvertedTrace) ? 1.f : 0.f);
  // The new columns hold no history, so the infinite mode starts filling again from the left.
  mFillIndex = 0;
  mTracesChanged = true;
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::OnResize() {
  SetTargetRECT(LayoutRects(GetRECT()));
  const IRECT& w = GetWidgetRect();
  mPlotRect = IRECT(w.L + kPlotInset, w.T + kPlotInset, w.R - kPlotInset, w.B - kPlotInset);
  if (mLabelAbovePlot) mPlotRect.T += 2.f * mStyle.labelText.size;
  mTraceRect = mPlotRect;
  mTraceRect.R = std::max(mPlotRect.L, std::floor(mPlotRect.R - LabelColumnWidth()));
  ResizeHistory();
  mTracesChanged = true;
  SetDirty(false);
}

template <int NValues, int NSamples>
float IVPeakLevelControlOrv<NValues, NSamples>::YOf(float value) const {
  return mPlotRect.B - mScale.Position(AmpToCurveDB(value)) * mPlotRect.H();
}

template <int NValues, int NSamples>
float IVPeakLevelControlOrv<NValues, NSamples>::LabelColumnWidth() const {
  if (!(mPlotRect.H() > kMinLabelledHeight)) return 0.f;
  IRECT box;
  // Before the control is attached, a width the label style's digits never exceed.
  const float width =
      GetUI() ? GetUI()->MeasureText(mStyle.labelText, kWidestLabel, box) : 1.8f * mStyle.labelText.size;
  return width + kLabelGap;
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::Draw(IGraphics& g) {
  ClipToRect(g, *this, GetRECT());
  if (mDrawBackground) DrawBackground(g, GetRECT());
  DrawWidget(g);
  ClipToRect(g, *this, GetRECT());
  DrawLabel(g);
  if (mStyle.drawFrame)
    g.DrawRect(mStyle.GetColor(iplug::igraphics::kFR), GetWidgetRect(), GetBlend(), mStyle.frameThickness);
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::DrawWidget(IGraphics& g) {
  if (!mPlotRect.HasArea()) return;
  const TraceDrawing plan = PlanTraces(g);
  // A layer copied onto the traces' area covers the axis lines it holds; those of the label
  // column beside it are drawn in every frame.
  if (plan == TraceDrawing::Whole || plan == TraceDrawing::Direct) DrawAxis(g, 0, mPlotRect);
  else DrawAxis(g, 0, IRECT(mTraceRect.R, mPlotRect.T, mPlotRect.R, mPlotRect.B));
  DrawTraces(g, plan);
  for (int j = 0; j < 2; ++j)
    if (mGainLine[static_cast<size_t>(j)].enabled) DrawGainLine(g, j);
  DrawAxis(g, 1, mPlotRect);
  if (mCursorShown) DrawCursorReadout(g);
}

template <int NValues, int NSamples>
IRECT IVPeakLevelControlOrv<NValues, NSamples>::OpaqueRect() const {
  const IGraphics* g = GetUI();
  if (!g || !mTraceRect.HasArea() || !mTraceLayer.ReplacesBeneath()) return {};
  const TraceDrawing plan = PlanTraces(*g);
  return plan == TraceDrawing::Copy || plan == TraceDrawing::Scroll ? mTraceRect : IRECT();
}

template <int NValues, int NSamples>
int IVPeakLevelControlOrv<NValues, NSamples>::ShownColumns() const {
  return mInfiniteMode ? std::min(mFillIndex, HistoryLength()) : HistoryLength();
}

template <int NValues, int NSamples>
typename IVPeakLevelControlOrv<NValues, NSamples>::TraceDrawing
IVPeakLevelControlOrv<NValues, NSamples>::PlanTraces(const IGraphics& g) const {
  const IRECT& p = mTraceRect;
  const bool current = !mTracesChanged && mTraceLayerBlend == GetBlend() && g.IsLayerCurrent(mTraceLayer, p);
  if (current && mPendingScroll == 0) return TraceDrawing::Copy;
  if (current) {
    // Scrolled pixels are what drawing the moved trace gives, except at the ends: the first
    // column's cap and fill edge, and the newest columns with the fill's closing edge. Those
    // strips are drawn again, as wide as a column, the line and a point to spare.
    const int count = ShownColumns();
    const float dx = count > 0 ? p.W() / static_cast<float>(count) : 0.f;
    const float shift = static_cast<float>(mPendingScroll) * dx;
    const float strip = dx + mTrackSize + 1.f;
    if (shift + 2.f * strip < p.W() && g.CanScrollLayer(mTraceLayer, shift)) return TraceDrawing::Scroll;
  }
  // The layer starts from what lies under the plot, which it may take only when it is of this frame.
  return g.IsDrawnWhole(p) ? TraceDrawing::Whole : TraceDrawing::Direct;
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::DrawAxis(IGraphics& g, int pass, const IRECT& lines) {
  const IRECT& p = mPlotRect;
  ClipToRect(g, *this, pass == 0 ? lines.Intersect(p) : p);
  const IText& style = mStyle.labelText;
  IRECT box;
  g.MeasureText(style, kWidestLabel, box);
  const IColor line = mStyle.GetColor(iplug::igraphics::kFG);
  for (const ScaleMark& mark : ScaleMarks(mScaleIndex)) {
    if (!mark.enabled) continue;
    const float pos = mScale.Position(mark.dB);
    if (pass == 0 && mark.line)
      DrawHorizontalLineInRect(g, mark.dB == 0.f ? line.WithContrast(76) : line, p, pos, GetBlend(),
                               mStyle.frameThickness);
    if (pass == 1 && mark.label && p.H() > kMinLabelledHeight) {
      // Just above its line, where neither that line nor a ceiling at the same level strikes it
      // through, and whole inside the plot at its edges.
      const float y = p.B - pos * p.H();
      const float top = std::clamp(y - box.H(), p.T, std::max(p.T, p.B - box.H()));
      g.DrawText(style, Format("%.f", static_cast<double>(mark.dB)).c_str(),
                 IRECT(p.R - box.W(), top, p.R, top + box.H()), GetBlend());
    }
  }
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::DrawTraces(IGraphics& g, TraceDrawing plan) {
  const IRECT& p = mTraceRect;
  const int count = ShownColumns();
  if (plan == TraceDrawing::Direct) {
    DrawTraceSet(g, count, p.L, p.R);
    return;
  }
  if (plan == TraceDrawing::Scroll) {
    const float dx = count > 0 ? p.W() / static_cast<float>(count) : 0.f;
    const float shift = static_cast<float>(mPendingScroll) * dx;
    const float strip = dx + mTrackSize + 1.f;
    g.ScrollLayer(mTraceLayer, shift);
    for (const IRECT& part : {IRECT(p.L, p.T, p.L + strip, p.B), IRECT(p.R - shift - strip, p.T, p.R, p.B)}) {
      g.StartLayerPart(mTraceLayer, part);
      DrawTraceSet(g, count, part.L, part.R);
      g.EndLayer();
    }
  } else if (plan == TraceDrawing::Whole) {
    g.StartLayer(mTraceLayer, p);
    DrawTraceSet(g, count, p.L, p.R);
    g.EndLayer();
  }
  mPendingScroll = 0;
  mTracesChanged = false;
  mTraceLayerBlend = GetBlend();
  // The layer was drawn clipped to the plot; a clip on whole pixels (the frame's own) lets its
  // pixels be copied as they are instead of blended through a partly covering edge.
  g.PathClipRegion();
  g.DrawLayer(mTraceLayer);
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::DrawTraceSet(IGraphics& g, int count, float left, float right) {
  for (int t : {1, 0, 2, 3, 4})
    if (t < NValues && mTraceEnabled[static_cast<size_t>(t)]) DrawTrace(g, t, count, left, right);
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::DrawTrace(IGraphics& g, int trace, int count, float left, float right) {
  if (count < 2) return;
  const IRECT& p = mTraceRect;
  // The strip on whole pixels, as ClipToRect clips it.
  const float s = g.GetDrawScale();
  const IRECT strip = IRECT(left, p.T, right, p.B).Intersect(p).Intersect(GetRECT());
  if (!strip.HasArea()) return;
  const IRECT clip(std::floor(strip.L * s) / s, std::floor(strip.T * s) / s, std::ceil(strip.R * s) / s,
                   std::ceil(strip.B * s) / s);
  g.PathClipRegion(clip);
  const auto t = static_cast<size_t>(trace);
  const std::vector<float>& values = mTraces[t];
  const float dx = p.W() / static_cast<float>(count);
  const bool inverted = trace == kInvertedTrace;
  // The columns whose line or fill reaches into [left, right]: a point's cap and join reach a
  // line's width from it, and the made-up ends of a partial path lie a point beyond that,
  // outside what is drawn, so the pixels inside are those of the whole trace.
  const float reach = mTrackSize + 1.f;
  const int first = std::max(0, static_cast<int>(std::floor((left - reach - p.L) / dx)));
  const int last = std::min(count - 1, static_cast<int>(std::ceil((right + reach - p.L) / dx)));
  if (last <= first) return;
  auto tracePath = [&] {
    g.PathMoveTo(p.L + static_cast<float>(first) * dx, YOf(values[static_cast<size_t>(first)]));
    for (int i = first + 1; i <= last; ++i)
      g.PathLineTo(p.L + static_cast<float>(i) * dx, YOf(values[static_cast<size_t>(i)]));
  };
  if (mTraceFilled[t]) {
    const float yc = inverted ? p.T - 1.f : p.B + 1.f;
    const float xFirst = p.L + static_cast<float>(first) * dx, xLast = p.L + static_cast<float>(last) * dx;
    auto fillPath = [&] {
      tracePath();
      g.PathLineTo(last == count - 1 ? p.R : xLast, yc);
      g.PathLineTo(xFirst, yc);
      g.PathClose();
    };
    const IColor& fill = mFillColor[t];
    const IFillPattern pattern =
        inverted ? IFillPattern::CreateLinearGradient(p.L, p.B, p.L, p.T, {{fill, 0.f}, {WithAlpha(fill, 25), 1.f}})
                 : IFillPattern::CreateLinearGradient(p.L, p.B, p.L, p.T, {{WithAlpha(fill, 25), 0.f}, {fill, 1.f}});
    // Between the first and last point, the pixels wholly on the fill's side of the trace's
    // farthest point are wholly covered: they are filled as a rectangle, and the path only
    // around it, which saves rasterising every row of the plot the strip crosses.
    float edge = YOf(values[static_cast<size_t>(first)]);
    for (int i = first + 1; i <= last; ++i)
      edge = inverted ? std::min(edge, YOf(values[static_cast<size_t>(i)]))
                      : std::max(edge, YOf(values[static_cast<size_t>(i)]));
    const IRECT solid =
        WholePixelsIn(IRECT(xFirst, inverted ? yc : edge, xLast, inverted ? edge : yc), s).Intersect(clip);
    if (!solid.HasArea()) {
      fillPath();
      g.PathFill(pattern, GetBlend());
    } else {
      for (const IRECT& around : {IRECT(clip.L, clip.T, clip.R, solid.T), IRECT(clip.L, solid.B, clip.R, clip.B),
                                  IRECT(clip.L, solid.T, solid.L, solid.B), IRECT(solid.R, solid.T, clip.R, solid.B)}) {
        if (!around.HasArea()) continue;
        g.PathClipRegion(around);
        fillPath();
        g.PathFill(pattern, GetBlend());
      }
      g.PathClipRegion(clip);
      g.PathRect(solid);
      g.PathFill(pattern, GetBlend());
    }
  }
  tracePath();
  const IColor& color = mTraceColor[t];
  IFillPattern stroke(color);
  if (trace == 3)
    stroke = IFillPattern::CreateLinearGradient(p.L, p.B - p.H() / 2.f, p.L, p.T, {{color, 0.f}, {kTraceFade, 1.f}});
  else if (inverted) stroke = IFillPattern::CreateLinearGradient(p.L, p.B, p.L, p.T, {{kTraceFade, 0.f}, {color, 1.f}});
  g.PathStroke(stroke, mTrackSize, GetBlend());
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::DrawGainLine(IGraphics& g, int line) {
  const IRECT& p = mPlotRect;
  ClipToRect(g, *this, p);
  const float y = YOf(mGainLineValue[static_cast<size_t>(line)]);
  const GainLine& gain = mGainLine[static_cast<size_t>(line)];
  g.DrawLine(gain.color, p.L, y, p.R, y, GetBlend(), gain.thickness);
}

template <int NValues, int NSamples>
std::string IVPeakLevelControlOrv<NValues, NSamples>::CursorLevelText(float y) const {
  const IRECT& p = mPlotRect;
  return Format("%.1f dB", static_cast<double>(mScale.LevelAt((p.B - y) / p.H())));
}

template <int NValues, int NSamples>
std::string IVPeakLevelControlOrv<NValues, NSamples>::CursorAgeText(float x) const {
  return Format("%.0fms", static_cast<double>((mTraceRect.R - x) * mMsPerColumn));
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::DrawCursorReadout(IGraphics& g) {
  const IRECT& p = mPlotRect;
  if (p.W() < 54.f || p.H() < 18.f) return;
  ClipToRect(g, *this, p);
  const float x = std::clamp(mCursorX, p.L + 27.f, p.R - 27.f);
  const float y = std::clamp(mCursorY, p.T + 18.f, p.B);
  const IRECT levelBox(x - 27.f, y - 18.f, x + 27.f, y);
  const IRECT ageBox(x - 27.f, y - 36.f, x + 27.f, y - 18.f);
  const IColor shade(64, 0, 0, 0);
  g.FillRect(shade, levelBox, GetBlend());
  if (!mInfiniteMode) g.FillRect(shade, ageBox, GetBlend());
  IText text = mStyle.labelText;
  text.align = iplug::igraphics::EAlign::Center;
  text.fgColor = mStyle.GetColor(iplug::igraphics::kHL);
  g.DrawText(text, CursorLevelText(mCursorY).c_str(), levelBox, GetBlend());
  if (!mInfiniteMode) g.DrawText(text, CursorAgeText(mCursorX).c_str(), ageBox, GetBlend());
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::OnMouseDown(float x, float y, const IMouseMod&) {
  mCursorX = x;
  mCursorY = y;
  mCursorShown = mCursorPressed = true;
  SetDirty(false);
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::OnMouseDrag(float x, float y, float, float, const IMouseMod&) {
  mCursorX = x;
  mCursorY = y;
  if (!mCursorPressed) return;
  mCursorShown = mPlotRect.Contains(x, y);
  SetDirty(false);
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::OnMouseUp(float, float, const IMouseMod&) {
  OnMouseOut();
}

template <int NValues, int NSamples>
void IVPeakLevelControlOrv<NValues, NSamples>::OnMouseOut() {
  mCursorShown = mCursorPressed = false;
  SetDirty(false);
}

template class IVPeakLevelControlOrv<5, 1>;

} // namespace ferrolith::displays

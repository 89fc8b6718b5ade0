// The spectrum display's intake, layout and drawing; the mouse is in
// IVSpectrumExtControlMBOrvMouse.cpp.

#include "IVSpectrumExtControlMBOrv.h"

#include <algorithm>
#include <cmath>

#include "DisplayDrawing.h"
#include "IGraphics.h"
#include "SlotValues.h"
#include "SpectrumAxes.h"

namespace ferrolith::displays {

using iplug::igraphics::EAlign;
using iplug::igraphics::IText;
using namespace spectrum;

namespace {
IColor WithAlpha(IColor c, int alpha) {
  c.A = alpha;
  return c;
}
// Vertical grid lines go at 1 to 9 times each decade from 20 Hz to 10 kHz. DrawGrid skips any
// whose position lands on or outside the plot's left or right edge.
constexpr std::array<float, 27> kGridFrequencies{20,   30,   40,   50,   60,   70,   80,   90,   100,
                                                 200,  300,  400,  500,  600,  700,  800,  900,  1000,
                                                 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
// A level label is centred on its level's height, except at the plot's top and bottom edges,
// where it stays whole inside the plot instead of being cut in half, and above the row of
// frequency labels along the bottom rather than in it.
constexpr float kLabelHeight = 12.f;
// Room for the widest texts of the label style: "10k" and "500" under the plot, "-96" or
// "20000" in the readout; the level labels end 18 units into the plot, and a gap follows.
constexpr float kFrequencyLabelWidth = 30.f;
constexpr float kReadoutWidth = 40.f;
constexpr float kLevelLabelsWidth = 22.f;
// Example with plot T = 10 and B = 210. A level at y = 10 gives 4, clamped up to 10. A level at y
// = 210 gives 204, clamped down to 186, so the label ends at 198, just above the frequency row
// 198..210. The std::max keeps the upper bound from dropping below T in a plot shorter than two
// label heights, because std::clamp needs lo <= hi.
float LabelTop(const IRECT& plot, float y) {
  return std::clamp(y - kLabelHeight / 2.f, plot.T, std::max(plot.T, plot.B - 2.f * kLabelHeight));
}
} // namespace

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::IVSpectrumExtControlMBOrv(
    const IRECT& bounds, std::initializer_list<int> params, const char* label, const IVStyle& style, float sampleRate,
    bool drawGrid, bool drawBackground)
    : IControl(bounds, params), IVectorBase(style, false, false), mAnalyzer(sampleRate), mDrawGrid(drawGrid),
      mDrawBackground(drawBackground) {
  // Any slot value other than -1 then counts as a change on the first unforced LayoutBands.
  mCached.fill(-1.0);
  AttachIControl(this, label);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::OnDelegateMessage(int msgTag, int dataSize,
                                                                                            const void* data) {
  // Frames are neither kept nor analysed while disabled, so re-enabling starts from whatever
  // arrives next.
  if (msgTag != 0 || IsDisabled()) return;
  if (IsHidden()) {
    // Only keeping the frame leaves the layers and the dirty flag untouched, so a hidden display
    // costs no redraws.
    mAnalyzer.KeepFrame(data, dataSize);
  } else if (mAnalyzer.AddFrame(data, dataSize)) {
    mCurvesChanged = true;
    SetDirty(false);
  }
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::Hide(bool hide) {
  IControl::Hide(hide);
  // The curves are marked stale only when AnalyseKept reports a result. Showing a display that
  // received no frames while hidden does not redraw its curve layer.
  if (!hide && mAnalyzer.AnalyseKept()) {
    mCurvesChanged = true;
    SetDirty(false);
  }
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::Configure(const Config& config) {
  mLineColorA = config.lineColorA;
  mFillColorA = config.fillColorA;
  mLineColorB = config.lineColorB;
  mFillColorB = config.fillColorB;
  mBandLevelColor = config.bandLevelColor;
  // Both signals are always turned on here, whatever the previous state. The curves are marked
  // changed below even when SetSignalsEnabled returns early.
  SetSignalsEnabled(true, true);
  // A NaN or infinite tilt would poison every curve point, so it falls back to no tilt.
  mTilt = std::isfinite(config.tiltDBPerOctave) ? config.tiltDBPerOctave : 0.f;
  mAnalyzer.SetTimes(5.f, 50.f);
  // These settings are fixed by Configure, not taken from the config: peak curves off, readout on,
  // and the analyser's two times set to 5 and 50.
  mShowPeak = false;
  mShowReadout = true;
  // New colours affect both the grid's style-dependent picture and the curves, so both layers are
  // rebuilt on the next draw.
  mGridChanged = mCurvesChanged = true;
  SetDirty(false);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::SetSignalsEnabled(bool signalA,
                                                                                            bool signalB) {
  if (mAnalyzer.IsSignalEnabled(0) == signalA && mAnalyzer.IsSignalEnabled(1) == signalB) return;
  mAnalyzer.SetSignalEnabled(0, signalA);
  mAnalyzer.SetSignalEnabled(1, signalB);
  mCurvesChanged = true;
  SetDirty(false);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
bool IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::IsMultiBand() const {
  // The slot value is truncated, not rounded. For example 0.99 gives 0, which is not multiband,
  // and only values in [1, 2) count as multiband.
  return static_cast<int>(SlotRealValue(*this, kSlotMultiBand)) == 1;
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::LayoutBands(bool force) {
  bool changed = force;
  // Handle h reads slot kSlotCrossover1 + h. Because the slot and handle enums run in the same
  // order, handles 0-4 map to crossover 1, crossover 2 and band levels 1-3.
  for (int h = 0; h < kNumHandles; ++h) {
    // The value is narrowed to float before being compared. The change test therefore works at
    // float precision, with a threshold of 1e-5.
    const double value = static_cast<float>(SlotRealValue(*this, kSlotCrossover1 + h));
    // Every cached value is refreshed when forced, not only the changed ones.
    if (std::fabs(value - mCached[static_cast<size_t>(h)]) > 0.00001 || force) {
      mCached[static_cast<size_t>(h)] = value;
      changed = true;
    }
  }
  if (!changed) return;
  const IRECT& p = mPlotRect;
  const auto x1 = XOfFrequency(p, static_cast<float>(mCached[kCrossover1]));
  const auto x2 = XOfFrequency(p, static_cast<float>(mCached[kCrossover2]));
  const float y1 = YOfBandLevel(p, static_cast<float>(mCached[kLevel1]));
  const float y2 = YOfBandLevel(p, static_cast<float>(mCached[kLevel2]));
  const float y3 = YOfBandLevel(p, static_cast<float>(mCached[kLevel3]));
  const float d = kHandleHalf;
  mHandleRect[kCrossover1] = IRECT(x1 - d, p.T, x1 + d, p.B);
  mHandleRect[kCrossover2] = IRECT(x2 - d, p.T, x2 + d, p.B);
  // Each level strip stops d short of the crossover strips, so the handles do not overlap.
  // Example: with p.L = 4, x1 = 100 and d = 6, band 1's handle spans 4..94 and crossover 1's spans
  // 94..106.
  mHandleRect[kLevel1] = IRECT(p.L, y1 - d, x1 - d, y1 + d);
  mHandleRect[kLevel2] = IRECT(x1 + d, y2 - d, x2 - d, y2 + d);
  mHandleRect[kLevel3] = IRECT(x2 + d, y3 - d, p.R, y3 + d);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::OnResize() {
  // The label takes its share of the bounds first, and the plot is inset from what remains.
  // Everything derived from the plot must follow, hence the forced band layout and the stale
  // layers.
  SetTargetRECT(LayoutRects(GetRECT()));
  const IRECT& w = GetWidgetRect();
  mPlotRect = IRECT(w.L + kPlotInset, w.T + kPlotInset, w.R - kPlotInset, w.B - kPlotInset);
  LayoutBands(true);
  mGridChanged = mCurvesChanged = true;
  SetDirty(false);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::Draw(IGraphics& g) {
  ClipToRect(g, *this, GetRECT());
  if (mDrawBackground) DrawBackground(g, GetWidgetRect());
  if (mStyle.drawFrame)
    g.DrawRect(mStyle.GetColor(iplug::igraphics::kFR), GetWidgetRect(), GetBlend(), mStyle.frameThickness);
  DrawWidget(g);
  // DrawWidget leaves the clip at the plot rectangle. Without re-clipping, the label outside the
  // plot would be cut off.
  ClipToRect(g, *this, GetRECT());
  DrawLabel(g);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::DrawWidget(IGraphics& g) {
  // Nothing fits in a plot without area.
  if (!mPlotRect.HasArea()) return;
  // Done on every frame so that parameter changes made elsewhere move the handles before the
  // overlays are drawn.
  LayoutBands(false);
  DrawLayers(g);
  if (IsMultiBand()) DrawBandOverlays(g);
  // Draw order puts the overlays over the curves and the readout over everything.
  if (mMouseIsOver && mShowReadout) DrawReadout(g);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::DrawLayers(IGraphics& g) {
  const IRECT& p = mPlotRect;
  // Both layers bake GetBlend into their pixels, so any blend change invalidates them. mCurveBlend
  // is updated only when the curve layer is redrawn, and a stale grid always forces that redraw
  // too.
  const bool blendChanged = mCurveBlend != GetBlend();
  // The grid and its labels change only with the plot: drawn once into their own layer, they
  // are the picture the curves are drawn over.
  const bool gridStale = mDrawGrid && (mGridChanged || blendChanged || !g.IsLayerCurrent(mGridLayer, p));
  if (gridStale) {
    g.StartLayer(mGridLayer, p);
    DrawGrid(g);
    g.EndLayer();
    mGridChanged = false;
  }
  // The curve layer starts from the grid layer's picture. A rebuilt grid therefore requires the
  // curves to be redrawn onto the new copy.
  if (gridStale || mCurvesChanged || blendChanged || !g.IsLayerCurrent(mCurveLayer, p)) {
    g.StartLayer(mCurveLayer, p, mDrawGrid ? &mGridLayer : nullptr);
    DrawCurves(g);
    g.EndLayer();
    mCurvesChanged = false;
    mCurveBlend = GetBlend();
  }
  ClipToRect(g, *this, p);
  g.DrawLayer(mCurveLayer);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::DrawCurves(IGraphics& g) {
  // The curves are written straight into the layer's pixels: see CurveRaster.
  const iplug::igraphics::ILayerPixels pixels = g.LayerPixels();
  const std::array<std::pair<IColor, IColor>, 2> colors{std::pair{mFillColorA, mLineColorA},
                                                        std::pair{mFillColorB, mLineColorB}};
  mRaster.Clear();
  // Signals are added in order A then B, each with its peak outline (unfilled) before its
  // smoothed, filled curve. They all reach the pixels in the single mRaster.Draw call below.
  for (int s = 0; s < SpectrumAnalyzer::kNumSignals; ++s) {
    if (!mAnalyzer.IsSignalEnabled(s)) continue;
    const auto& [fill, line] = colors[static_cast<size_t>(s)];
    if (mShowPeak) AddCurve(pixels, mAnalyzer.Peak(s), fill, line, false);
    AddCurve(pixels, mAnalyzer.Smoothed(s), fill, line, true);
  }
  mRaster.Draw(pixels);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::DrawGrid(IGraphics& g) {
  const IRECT& p = mPlotRect;
  ClipToRect(g, *this, p);
  const IColor grid = mStyle.GetColor(iplug::igraphics::kFG);
  const float thickness = mStyle.frameThickness;
  // Lines go every 12 dB from 0 to -96 dB. The position is (d + 96) / 96, so 0 dB gives 1, -48 dB
  // gives 0.5 and -96 dB gives 0, nine lines in all.
  for (int d = 0; d >= -96; d -= 12)
    DrawHorizontalLineInRect(g, grid, p, (static_cast<float>(d) + 96.f) / 96.f, GetBlend(), thickness);
  IText right = mStyle.labelText;
  right.align = EAlign::Far;
  // Labels go every 24 dB (0, -24, -48, -72, -96), right-aligned so that they end at p.L + 18.
  for (int d = 0; d >= -96; d -= 24) {
    const float top = LabelTop(p, YOfMagnitudeDB(p, static_cast<float>(d)));
    g.DrawText(right, Format("%.f", d).c_str(), IRECT(p.L + 12.f, top, p.L + 18.f, top + kLabelHeight), GetBlend());
  }
  for (float f : kGridFrequencies) {
    const float pos = FrequencyPosition(f);
    if (pos > 0.f && pos < 1.f) DrawVerticalLineInRect(g, grid, p, pos, GetBlend(), thickness);
  }
  IText centred = mStyle.labelText;
  centred.align = EAlign::Center;
  const std::array<std::pair<float, const char*>, 9> labels{std::pair{20.f, "%.f"}, {50.f, "%.f"},
                                                            {100.f, "%.f"},         {200.f, "%.f"},
                                                            {500.f, "%.f"},         {1000.f, "%.fk"},
                                                            {2000.f, "%.fk"},       {5000.f, "%.fk"},
                                                            {10000.f, "%.fk"}};
  for (const auto& [f, format] : labels) {
    // The label is centred on a whole pixel column, matching the truncated grid line.
    const float x = p.L + std::trunc(FrequencyPosition(f) * p.W());
    // From 1000 Hz the value is shown in thousands with the format's "k" suffix. For example, 2000
    // is shown as "2k".
    const double shown = f >= 1000.f ? f / 1000.f : f;
    g.DrawText(centred, Format(format, shown).c_str(),
               IRECT(x - kFrequencyLabelWidth / 2.f, p.B - kLabelHeight, x + kFrequencyLabelWidth / 2.f, p.B),
               GetBlend());
  }
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::AddCurve(
    const iplug::igraphics::ILayerPixels& pixels, const SpectrumAnalyzer::Bins& bins, const IColor& fill,
    const IColor& line, bool filled) {
  const IRECT& p = mPlotRect;
  CurveRaster::Style style;
  style.filled = filled;
  style.fillTop = fill;
  // The fill runs from the plain fill colour at the plot's top to the same colour at alpha 25 at
  // its bottom. Only smoothed curves are filled; peak curves are lines only.
  style.fillTopY = p.T;
  style.fillBottom = WithAlpha(fill, 25);
  style.fillBottomY = p.B;
  style.line = line;
  style.lineThickness = mCurveLineWidth;
  style.blend = GetBlend();
  mRaster.Add(mCurve.Build(bins, mAnalyzer.SampleRate(), p, mTilt), pixels, style);
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::DrawBandOverlays(IGraphics& g) {
  const IRECT& p = mPlotRect;
  ClipToRect(g, *this, p);
  const IColor base = mStyle.GetColor(iplug::igraphics::kHL);
  // The highlight is drawn 12 units wide, the width of a handle (2 × kHandleHalf), under the
  // dotted crossover line.
  const IColor highlight = WithAlpha(base, 51), dim = base.WithContrast(-127);
  const IColor active = WithAlpha(mStyle.GetColor(iplug::igraphics::kX1), 191);
  const float x1 = XOfFrequency(p, static_cast<float>(mCached[kCrossover1]));
  const float x2 = XOfFrequency(p, static_cast<float>(mCached[kCrossover2]));
  // The crossover lines end above the row of frequency labels, which they would strike through.
  const float bottom = mDrawGrid ? p.B - kLabelHeight : p.B;
  for (const auto& [handle, x] : {std::pair{kCrossover1, x1}, std::pair{kCrossover2, x2}}) {
    if (mHover[static_cast<size_t>(handle)]) g.DrawLine(highlight, x, p.T, x, bottom, GetBlend(), 12.f);
    DrawDottedLine(g, dim, x, p.T, x, bottom, GetBlend(), 1.f, 10.f);
  }
  // Band level lines span the whole band up to the crossover x positions. Their handles are inset
  // by kHandleHalf from those positions.
  const std::array<std::pair<float, float>, 3> spans{std::pair{p.L, x1}, {x1, x2}, {x2, p.R}};
  for (int band = 0; band < 3; ++band) {
    const auto handle = static_cast<size_t>(kLevel1 + band);
    const float y = YOfBandLevel(p, static_cast<float>(mCached[handle]));
    const auto [left, right] = spans[static_cast<size_t>(band)];
    if (mHover[handle]) g.DrawLine(highlight, left, y, right, y, GetBlend(), 12.f);
    // A band's level line is drawn in the active colour when its slot value, truncated, exceeds 0.
    // Otherwise it is dimmed.
    const bool on = static_cast<int>(SlotRealValue(*this, kSlotBandActive1 + band)) > 0;
    g.DrawLine(on ? active : dim, left, y, right, y, GetBlend(), 2.f);
  }
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
std::array<std::string, 3>
IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::ReadoutTexts(float x, float y) const {
  const IRECT& p = mPlotRect;
  // These invert the plot's mappings linearly in x and y. The left edge reads 10^kLogMin Hz, the
  // bottom reads kMagnitudeFloorDB and kBandLevelMinDB, and the vertical midpoint reads the floor
  // plus half of each span.
  return {Format("%.f", std::pow(10.0, static_cast<double>((x - p.L) / p.W() * kLogSpan + kLogMin))),
          Format("%.f", static_cast<double>((p.B - y) / p.H() * kMagnitudeSpanDB + kMagnitudeFloorDB)),
          Format("%.f", static_cast<double>((p.B - y) / p.H() * kBandLevelSpanDB + kBandLevelMinDB))};
}

template <int NSignals, int NSamples, int ReservedA, int ReservedB>
void IVSpectrumExtControlMBOrv<NSignals, NSamples, ReservedA, ReservedB>::DrawReadout(IGraphics& g) {
  const IRECT& p = mPlotRect;
  ClipToRect(g, *this, p);
  const auto texts = ReadoutTexts(mPointerX, mPointerY);
  IText text = mStyle.labelText;
  text.fgColor = mStyle.GetColor(iplug::igraphics::kHL);
  // Each number in a box wide enough for it, on a shade, and clear of the labels and of one
  // another: the frequency just above the row of frequency labels and right of the column of
  // level labels, the levels at the pointer's height but above the frequency.
  const IColor shade(64, 0, 0, 0);
  const float labelsWidth = mDrawGrid ? kLevelLabelsWidth : 0.f;
  const float half = kReadoutWidth / 2.f;
  // Example with p.L = 4, labelsWidth = 22 and half = 20. The centre cannot go below 46, so a
  // pointer at x = 10 puts the frequency box at 26..66. The std::max keeps the bounds ordered in a
  // narrow plot.
  const float cx = std::clamp(mPointerX, p.L + labelsWidth + half, std::max(p.L + labelsWidth + half, p.R - half));
  const float rowBottom = mDrawGrid ? p.B - kLabelHeight : p.B;
  // The pointer's y is clamped into the plot first. The text is then centred on it, but it is kept
  // at least two label heights above the row bottom, leaving room for the frequency box beneath.
  const float top = std::clamp(std::clamp(mPointerY, p.T, p.B) - kLabelHeight / 2.f, p.T,
                               std::max(p.T, rowBottom - 2.f * kLabelHeight));
  const IRECT frequencyBox(cx - half, rowBottom - kLabelHeight, cx + half, rowBottom);
  const IRECT levelBox(p.L + labelsWidth, top, p.L + labelsWidth + kReadoutWidth, top + kLabelHeight);
  const IRECT bandLevelBox(p.R - kReadoutWidth, top, p.R, top + kLabelHeight);
  for (const IRECT& box : {frequencyBox, levelBox, bandLevelBox}) g.FillRect(shade, box, GetBlend());
  text.align = EAlign::Center;
  g.DrawText(text, texts[0].c_str(), frequencyBox, GetBlend());
  g.DrawText(text, texts[1].c_str(), levelBox, GetBlend());
  // Only the band level is drawn in the band level colour. The other two numbers use the style's
  // highlight colour.
  text.fgColor = mBandLevelColor;
  g.DrawText(text, texts[2].c_str(), bandLevelBox, GetBlend());
}

// This is the only instantiation in this file. Other template arguments get no member definitions
// from it.
template class IVSpectrumExtControlMBOrv<2, 4096, 0, 0>;

} // namespace ferrolith::displays

#pragma once
// The peak history ("Scope"): the clip stage's output and input peaks over time, one column per
// plot pixel, with gain lines at the active stage's ceilings, a dB axis and a readout of level
// and age under the pointer. It computes no levels: the idle update hands it every queued
// PeakHistoryRecord as a control message. In timed mode the history scrolls left one column per
// record; in infinite mode it fills from the left and, when full, halves itself by merging
// neighbouring columns, so everything since the last reset stays in view. Main thread only.

#include <array>
#include <vector>

#include "DisplayRecords.h"
#include "IControl.h"
#include "ILayer.h"
#include "IVectorBase.h"
#include "LevelScale.h"

namespace ferrolith::displays {

using iplug::igraphics::IColor;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IRECT;
using iplug::igraphics::IVStyle;

template <int NValues, int NSamples>
class IVPeakLevelControlOrv : public iplug::igraphics::IControl, public iplug::igraphics::IVectorBase {
  static_assert(NValues == static_cast<int>(std::tuple_size_v<decltype(PeakHistoryRecord::value)>) && NSamples == 1,
                "the history takes the values of a PeakHistoryRecord");

public:
  static constexpr int kNumTraces = NValues;
  static constexpr int kInvertedTrace = 2; // merges by the smaller value and rests at 1.0
  static constexpr float kPlotInset = 4.f;

  struct GainLine {
    bool enabled = false;
    IColor color{255, 0, 0, 0};
    float thickness = 1.f;
  };
  // What the editor's mode update sets.
  struct Config {
    int scaleIndex = 4;
    bool infiniteMode = false;
    float msPerColumn = 10.f;
    std::array<IColor, NValues> traceColor{};
    std::array<IColor, NValues> fillColor{};
    std::array<bool, NValues> traceEnabled{};
    std::array<bool, NValues> traceFilled{};
    std::array<GainLine, 2> gainLine{};
    bool squareLaw = false;
  };

  IVPeakLevelControlOrv(const IRECT& bounds, const char* label, const IVStyle& style, bool drawBackground,
                        bool labelAbovePlot);

  // The record intake: message tag 0 with a whole PeakHistoryRecord. Other tags, shorter
  // messages and every message while the control is disabled are ignored.
  void OnDelegateMessage(int msgTag, int dataSize, const void* data) override;
  void ClearHistory();
  // Linear gains of the two gain lines; non-finite values count as silence.
  void SetGainLines(float gain0, float gain1);
  void Configure(const Config& config);
  void ResizeHistory();

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDoubleClick(float, float, const IMouseMod&) override {}
  void OnMouseWheel(float, float, const IMouseMod&, float) override {}
  void OnMouseOver(float, float, const IMouseMod&) override {}
  void OnMouseOut() override;
  void OnResize() override;
  void Draw(IGraphics& g) override;
  void DrawWidget(IGraphics& g) override;
  // The traces' area, in frames that only copy or scroll the traces' layer onto it.
  IRECT OpaqueRect() const override;

  int HistoryLength() const { return static_cast<int>(mTraces[0].size()); }
  int FillIndex() const { return mFillIndex; }
  bool InfiniteMode() const { return mInfiniteMode; }
  float Column(int trace, int column) const { return mTraces[static_cast<size_t>(trace)][static_cast<size_t>(column)]; }
  const IRECT& PlotRect() const { return mPlotRect; }
  // Where the traces are drawn: the plot less the column of level labels at its right edge, so
  // that no trace runs through a label (the whole plot where the labels are not drawn).
  const IRECT& TraceRect() const { return mTraceRect; }
  const LevelScale& Scale() const { return mScale; }
  bool CursorShown() const { return mCursorShown; }
  // The readout texts for the pointer at (x, y): level and, in timed mode, age.
  std::string CursorLevelText(float y) const;
  std::string CursorAgeText(float x) const;
  // The y of a linear value in the plot.
  float YOf(float value) const;

private:
  void AddRecordValues();
  void Halve();
  // Pass 0 draws the axis lines within `lines`, pass 1 the labels.
  void DrawAxis(IGraphics& g, int pass, const IRECT& lines);
  float LabelColumnWidth() const;
  int ShownColumns() const;
  // How a frame draws the traces: copying the layer as it is, scrolling it and drawing its ends,
  // drawing it whole, or drawing the traces straight onto the window (the layer catches up in a
  // frame that draws the whole plot).
  enum class TraceDrawing { Copy, Scroll, Whole, Direct };
  TraceDrawing PlanTraces(const IGraphics& g) const;
  // The traces come from a layer that is scrolled with the history and drawn again only at
  // its two ends; anything else that changes them draws the layer whole. The layer holds what
  // lies under the plot (the background and the axis lines) too, so it is copied onto the
  // window, not blended.
  void DrawTraces(IGraphics& g, TraceDrawing plan);
  // The traces over [left, right] of the plot: only the columns that reach into it are drawn.
  void DrawTraceSet(IGraphics& g, int count, float left, float right);
  void DrawTrace(IGraphics& g, int trace, int count, float left, float right);
  void DrawGainLine(IGraphics& g, int line);
  void DrawCursorReadout(IGraphics& g);

  PeakHistoryRecord mLastRecord;
  IRECT mPlotRect, mTraceRect;
  LevelScale mScale;
  int mScaleIndex = 4;
  bool mDrawBackground;
  bool mCursorShown = false;
  bool mLabelAbovePlot;
  float mCursorX = 0.f, mCursorY = 0.f;
  bool mCursorPressed = false;
  std::array<std::vector<float>, NValues> mTraces;
  int mFillIndex = 0;
  bool mInfiniteMode = false;
  float mMsPerColumn = 10.f;
  std::array<bool, NValues> mTraceEnabled;
  std::array<IColor, NValues> mTraceColor;
  std::array<IColor, NValues> mFillColor;
  std::array<bool, NValues> mTraceFilled;
  std::array<GainLine, 2> mGainLine{};
  std::array<float, 2> mGainLineValue{};
  float mTrackSize = 1.f;

  iplug::igraphics::ILayer mTraceLayer;
  int mPendingScroll = 0;     // records that scrolled the history since the layer was drawn
  bool mTracesChanged = true; // the history changed otherwise than by scrolling
  float mTraceLayerBlend = -1.f;
};

} // namespace ferrolith::displays

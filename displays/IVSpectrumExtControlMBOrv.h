#pragma once
// The spectrum analyser: the smoothed (and optionally peak) spectra of the dry input (signal A)
// and the processed output (signal B) on a log frequency axis, a grid and a readout under the
// pointer, and in multiband mode the crossover and band-level overlays, whose handles the user
// drags (crossover frequencies, band output levels), clicks (select a band; Shift toggles it
// on or off) and double-clicks (back to the default). The idle update hands it every queued
// SpectrumFrame as a control message. Main thread only.

#include <array>
#include <initializer_list>

#include "CurveRaster.h"
#include "IControl.h"
#include "ILayer.h"
#include "IVectorBase.h"
#include "ParamGesture.h"
#include "SpectrumAnalyzer.h"
#include "SpectrumCurve.h"

namespace ferrolith::displays {

using iplug::igraphics::IColor;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IRECT;
using iplug::igraphics::IVStyle;

// NSignals signals of NSamples samples per record; the last two arguments are reserved and 0.
template <int NSignals, int NSamples, int ReservedA, int ReservedB>
class IVSpectrumExtControlMBOrv : public iplug::igraphics::IControl, public iplug::igraphics::IVectorBase {
  static_assert(NSignals == SpectrumAnalyzer::kNumSignals && NSamples == SpectrumFrame::kLength && ReservedA == 0 &&
                    ReservedB == 0,
                "the display analyses SpectrumFrames");

public:
  static constexpr float kPlotInset = 4.f;
  static constexpr float kHandleHalf = 6.f;
  // Value slots; 0-4 are reserved and unlinked, 15-20 (solo, mute) only redraw the display.
  enum Slot {
    kSlotMultiBand = 5,
    kSlotActiveBand,
    kSlotCrossover1,
    kSlotCrossover2,
    kSlotBandLevel1,
    kSlotBandLevel2,
    kSlotBandLevel3,
    kSlotBandActive1,
    kSlotBandActive2,
    kSlotBandActive3
  };
  // Handles in hover order: crossover 1, crossover 2, level of band 1, 2, 3.
  enum Handle { kCrossover1 = 0, kCrossover2, kLevel1, kLevel2, kLevel3, kNumHandles };

  // What the editor's mode update sets.
  struct Config {
    IColor lineColorA{255, 87, 92, 97}, fillColorA{64, 115, 120, 125};
    IColor lineColorB{255, 175, 180, 185}, fillColorB{64, 115, 120, 125};
    IColor bandLevelColor{127, 230, 179, 56};
    float tiltDBPerOctave = 0.f;
  };

  // `params`: the 21 slot parameter indices (-1 for the reserved ones).
  IVSpectrumExtControlMBOrv(const IRECT& bounds, std::initializer_list<int> params, const char* label,
                            const IVStyle& style, float sampleRate, bool drawGrid, bool drawBackground);

  // The frame intake: message tag 0 with a whole SpectrumFrame; other tags, shorter messages
  // and every message while the control is disabled are ignored. While hidden (another display
  // has its place) the frames are only kept; the newest window is analysed when it shows again.
  void OnDelegateMessage(int msgTag, int dataSize, const void* data) override;
  void Hide(bool hide) override;
  void Configure(const Config& config);
  // The idle update sets these every tick: only a change redraws the display.
  void SetSignalsEnabled(bool signalA, bool signalB);
  // Recomputes the handle rectangles when a handled parameter changed, or always when forced.
  void LayoutBands(bool force);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDoubleClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float, float, const IMouseMod&, float) override {}
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnResize() override;
  void OnStyleChanged() override {
    mGridChanged = true;
    SetDirty(false);
  }
  void Draw(IGraphics& g) override;
  void DrawWidget(IGraphics& g) override;

  const SpectrumAnalyzer& Analyzer() const { return mAnalyzer; }
  const IRECT& PlotRect() const { return mPlotRect; }
  const IRECT& HandleRect(int handle) const { return mHandleRect[static_cast<size_t>(handle)]; }
  bool IsHovered(int handle) const { return mHover[static_cast<size_t>(handle)]; }
  bool IsMultiBand() const;
  // The readout's texts for the pointer at (x, y): frequency, magnitude level, band level.
  std::array<std::string, 3> ReadoutTexts(float x, float y) const;

private:
  // The curves change with each analysed frame: they come from a layer, drawn over a copy of
  // the grid's layer, so the pointer's readout and the band handles draw neither again.
  void DrawLayers(IGraphics& g);
  void DrawCurves(IGraphics& g);
  void DrawGrid(IGraphics& g);
  void AddCurve(const iplug::igraphics::ILayerPixels& pixels, const SpectrumAnalyzer::Bins& bins, const IColor& fill,
                const IColor& line, bool filled);
  void DrawBandOverlays(IGraphics& g);
  void DrawReadout(IGraphics& g);
  bool HandleContains(int handle, float x, float y) const;

  SpectrumAnalyzer mAnalyzer;
  SpectrumCurve mCurve;
  CurveRaster mRaster;
  bool mDrawGrid, mDrawBackground;
  IRECT mPlotRect;
  IColor mFillColorA{255, 70, 70, 70}, mFillColorB{255, 70, 70, 70};
  IColor mLineColorA{255, 240, 240, 240}, mLineColorB{255, 240, 240, 240};
  IColor mBandLevelColor{255, 255, 196, 53};
  float mTilt = 0.f;
  bool mShowPeak = true;
  bool mShowReadout = false;
  float mCurveLineWidth = 1.f;

  std::array<double, kNumHandles> mCached;
  std::array<IRECT, kNumHandles> mHandleRect{};
  std::array<bool, kNumHandles> mHover{};
  bool mMouseIsOver = false;
  float mPointerX = 0.f, mPointerY = 0.f;
  ParamGesture mGesture;

  iplug::igraphics::ILayer mGridLayer, mCurveLayer;
  bool mGridChanged = true, mCurvesChanged = true;
  float mCurveBlend = -1.f;
};

} // namespace ferrolith::displays

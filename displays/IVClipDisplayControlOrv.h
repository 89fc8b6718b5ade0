#pragma once
// The clip-response display: the static transfer curve of the active clip stage over -1.2 to
// +1.2 on both axes, a grid at -1, 0 and +1, dotted lines through the curve at plus and minus the
// ceilings, two dots at plus and minus the stage's level and, in the "Clip Adv" mode, four
// handles that edit the advanced curve parameters A-D of each half-wave. Main thread, except
// SetViewMode, which the mode update may run on the audio thread.
//
// Everything under the handles and dots is kept in a layer. Each frame evaluates the curve and
// the ceiling lines (the settings the audio thread publishes follow a parameter change, a loaded
// clip file's included, only over the next blocks); the layer is drawn again only when those
// values, the lines' visibility, the blend, the size or the scale differ from what it holds.

#include <array>
#include <atomic>
#include <initializer_list>
#include <vector>

#include "ClipCurveFunc.h"
#include "IControl.h"
#include "ILayer.h"
#include "IVectorBase.h"
#include "ParamGesture.h"

namespace ferrolith::displays {

using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IRECT;
using iplug::igraphics::IVStyle;

class IVClipDisplayControlOrv : public iplug::igraphics::IControl, public iplug::igraphics::IVectorBase {
public:
  static constexpr int kNumSlots = 18;
  static constexpr int kNumHandles = 4;
  static constexpr float kPlotInset = 16.f;
  static constexpr float kHandleReach = 8.f;
  // Value slots, in the order of the stage's curve parameters.
  enum Slot {
    kSlotMode = 0,
    kSlotDualMode,
    kSlotLinkCeiling,
    kSlotLinkTone,
    kSlotCeilingP,
    kSlotToneP,
    kSlotPowerP,
    kSlotAdvPA,
    kSlotAdvPB,
    kSlotAdvPC,
    kSlotAdvPD,
    kSlotCeilingN,
    kSlotToneN,
    kSlotPowerN,
    kSlotAdvNA,
    kSlotAdvNB,
    kSlotAdvNC,
    kSlotAdvND
  };
  struct Point {
    float x = 0.f, y = 0.f;
  };

  // `params`: the 18 parameter indices of the stage, in slot order.
  IVClipDisplayControlOrv(const IRECT& bounds, std::initializer_list<int> params, const char* label,
                          const IVStyle& style, float curveThickness, ClipCurveFunc curve);

  // Curve mode 0-3: level dots and ceiling lines; 4 ("Clip Adv"): also the handles; else none.
  void SetViewMode(int curveMode);
  // Linear amplitude of the stage's level; non-finite or negative values count as 0.
  void SetLevelMarker(float level);
  // The idle tick's check: marks a shown display for redrawing when the curve it would draw now
  // differs from the one it shows.
  void FollowCurve();

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDoubleClick(float, float, const IMouseMod&) override {}
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnResize() override;
  void Draw(IGraphics& g) override;

  const IRECT& PlotRect() const { return mPlotRect; }
  // A handle's centre on screen, and whether the pointer is over it.
  Point HandleScreenPoint(int handle) const { return ToScreen(mHandle[static_cast<size_t>(handle)]); }
  bool IsHovered(int handle) const { return mHover[static_cast<size_t>(handle)]; }
  // Whether handle 2 and 3 (the negative half-wave's) take part: dual mode on, tone link off.
  bool NegativeHandlesActive() const;
  // The amplitude handles 2 and 3 are placed and dragged with: the negative ceiling, or the
  // positive one while the ceilings are linked.
  float NegativeCeilingGain() const;
  float RealValue(int slot) const;
  void ComputeCurveLayout();
  // How many times the layer under the handles and dots was drawn.
  int CurveLayerDraws() const { return mCurveLayerDraws; }

private:
  Point ToScreen(Point p) const { return {mPlotRect.L + p.x * mPlotRect.W(), mPlotRect.B - p.y * mPlotRect.H()}; }
  float Curve(float x) const;
  float CeilingGain(int slot) const;
  bool RefreshParamCache();
  bool HandleActive(int handle) const;
  // Evaluates what the layer shows into mPicture; true when it differs from mLayerPicture.
  bool RefreshPicture();
  void DrawLayerContent(IGraphics& g);
  void DrawGrid(IGraphics& g);
  void DrawCeilingLines(IGraphics& g);
  void DrawCurve(IGraphics& g);
  void DrawAdvHandles(IGraphics& g);
  void DrawLevelMarker(IGraphics& g);

  IRECT mPlotRect;
  float mCurveThickness;
  ClipCurveFunc mCurve;
  std::atomic<bool> mShowLevelMarker{false};
  std::atomic<bool> mShowCeilingLines{false};
  std::atomic<bool> mShowAdvHandles{false};
  float mLevelMarker = 0.f;
  std::array<bool, kNumHandles> mHover{};
  std::array<Point, kNumHandles> mHandle{};
  std::array<Point, kNumHandles> mAnchor{};
  std::array<IRECT, kNumHandles> mHandleRect{};
  std::array<double, kNumSlots> mParamCache;
  ParamGesture mGesture;

  // The layer's values, in this order: whether the ceiling lines show, then (if they do) the
  // curve's output at the positive and negative ceiling, then the curve at each plot column.
  std::vector<float> mPicture, mLayerPicture;
  iplug::igraphics::ILayer mCurveLayer;
  float mLayerBlend = -1.f;
  bool mLayerChanged = true; // size or layout changed
  int mCurveLayerDraws = 0;
};

} // namespace ferrolith::displays

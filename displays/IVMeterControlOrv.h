#pragma once
// The segmented peak meter of NChannels bars side by side, with a held-level segment, a dB
// scale that follows the meter scale parameter, a readout of the larger maximum and an optional
// marker at the active stage's ceiling. It computes no levels: the idle update stores them in
// dB each tick (SetChannelLevels); the meter redraws only when that moves what it shows (a lit
// or held segment, the ceiling marker, the readout's text), and then only the bands of it that
// changed. Main thread only.

#include <array>
#include <string>
#include <vector>

#include "IControl.h"
#include "ILayer.h"
#include "IVectorBase.h"
#include "LevelScale.h"

namespace ferrolith::displays {

using iplug::igraphics::IColor;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IRECT;
using iplug::igraphics::IText;
using iplug::igraphics::IVStyle;

template <int NChannels>
class IVMeterControlOrv : public iplug::igraphics::IControl, public iplug::igraphics::IVectorBase {
public:
  static constexpr float kSegmentPitch = 4.f;
  static constexpr float kSegmentThickness = 3.f;

  // What the editor's mode update sets.
  struct Config {
    IColor barColor{255, 127, 127, 127};
    IColor holdColor{255, 127, 127, 127};
    bool showCeilingMarker = false;
    IColor ceilingMarkerColor{255, 0, 0, 0};
    bool squareLaw = false;
  };

  IVMeterControlOrv(const IRECT& bounds, int paramIdx, int actionTag, const char* label, const IVStyle& style,
                    float barInset, bool drawBackground);

  // Levels of one channel in dBFS; non-finite values and values below -144 count as silence.
  // Both setters mark the meter dirty when the new values draw other pixels.
  void SetChannelLevels(int channel, float levelDB, float holdDB, float maxDB);
  void SetCeilingMarker(float db);
  // Scale lines and labels on, bars on, readout on, range top +6 dB.
  void Configure(const Config& config);
  void LayoutMeterRects();

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDoubleClick(float, float, const IMouseMod&) override {}
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnResize() override;
  void Draw(IGraphics& g) override;
  void DrawWidget(IGraphics& g) override;
  void DrawValue(IGraphics& g, bool mouseOver) override;

  // The readout's number: signed with two decimals, "-inf" at -100 dB and below.
  static std::string PeakReadoutText(float db);

  const LevelScale& Scale() const { return mScale; }
  int ScaleIndex() const { return mScaleIndex; }
  const IRECT& BarRect(int channel) const { return mBarRect[static_cast<size_t>(channel)]; }
  const IRECT& MeterArea() const { return mMeterArea; }
  float LevelDB(int channel) const { return mLevelDB[static_cast<size_t>(channel)]; }
  // The y of the segment that marks a level: the lowest segment above it, below the bar when
  // none is (outside it, so nothing shows).
  float MarkSegmentY(const IRECT& bar, float db) const;
  // The y of the highest lit segment of a bar at a level, below the bar when none is lit.
  float LitSegmentY(const IRECT& bar, float db) const;

private:
  // Everything the levels decide in the picture: equal states draw equal pixels.
  struct ShownState {
    std::array<float, NChannels> litY{};
    std::array<float, NChannels> holdY{};
    float ceilingY = 0.f;
    std::string readout;
    bool operator==(const ShownState&) const = default;
  };
  ShownState CurrentShownState() const;
  void SetDirtyIfShownChanged();

  // The meter is cut into horizontal bands: a level that moves by a few segments marks the bands
  // it touches, so only those rows of the meter and of what lies beneath it are redrawn.
  static constexpr int kNumBands = 24;
  // The most bands one update marks; a larger change redraws the whole meter.
  static constexpr int kMaxBandsMarked = 6;
  using Bands = std::array<bool, kNumBands>;
  IRECT BandRect(int band) const;
  void RedrawBands(const Bands& marked);

  void UpdateRangeFromParam();
  // The scale and the segments change only with the range, the layout and the colours: they
  // come from two layers, every segment dark in one and lit in the other, and each bar shows
  // the lit layer below its level. The layers span what is drawn into them, not the label and
  // readout rows, so that each redraw composites no more than it must.
  void UpdateLayers(IGraphics& g);
  IRECT LayerBounds() const;
  IRECT ScaleRect() const;
  void DrawScale(IGraphics& g);
  // The scale's labels stand over the inner ends of the bars. Segments, the hold segment and
  // the ceiling marker leave a gap around each, so that a label stays readable on a lit bar and
  // no line runs through it.
  void UpdateLabelGaps(IGraphics& g);
  // Adds one segment row at `y` from `left` to `right` to the path, less the labels' gaps.
  void AddSegmentRow(IGraphics& g, float left, float right, float y) const;
  void DrawSegments(IGraphics& g, int channel, bool lit);
  void DrawBar(IGraphics& g, int channel);
  void DrawCeilingMarker(IGraphics& g, const IRECT& bar);
  void DrawPeakReadout(IGraphics& g, const IRECT& r, float value, const IText& number, const IText& second);

  IRECT mMeterArea;
  LevelScale mScale;
  int mScaleIndex = 4;
  bool mDrawBackground;
  bool mShowScaleLines = true;
  bool mShowScaleLabels = false;
  float mBarInset;
  std::array<IRECT, NChannels> mBarRect{};
  std::array<bool, NChannels> mBarEnabled{};
  bool mShowPeakReadout = false;
  std::array<IColor, NChannels> mBarColor;
  std::array<IColor, NChannels> mHoldColor;
  std::array<float, NChannels> mLevelDB;
  std::array<float, NChannels> mHoldDB;
  std::array<float, NChannels> mMaxDB;
  bool mShowCeilingMarker = false;
  IColor mCeilingMarkerColor{255, 0, 0, 0};
  float mCeilingMarkerDB;
  int mActionTag;

  std::vector<IRECT> mLabelGaps; // where the layers were last drawn
  iplug::igraphics::ILayer mDarkLayer, mLitLayer;
  bool mLayersChanged = true;
  float mLayerBlend = -1.f;
  ShownState mShownState; // as the screen shows it once the marked bands are redrawn
};

} // namespace ferrolith::displays

// The displays' options that follow the modes: the level meters' colours and ceiling marker,
// the peak history's scale, speed, traces and gain lines, the clip-response displays' view by
// clip mode and the spectrum's colours. Applied with the groups, on the main thread.

#include "ControlTag.h"
#include "DisplayKinds.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IGraphics.h"
#include "ParamIds.h"

namespace ferrolith {

using iplug::igraphics::IColor;
using iplug::igraphics::IGraphics;

namespace {

// Only the alpha changes; 127 and 191 below give about half and three quarters of full opacity on
// the 0-255 scale.
IColor WithAlpha(IColor color, int alpha) {
  color.A = alpha;
  return color;
}

// Column length of the peak history by speed index; the infinite mode keeps 10 ms.
float MsPerColumn(int speedIndex) {
  constexpr float kMs[] = {2.f, 5.f, 10.f, 20.f, 50.f, 100.f};
  // The bound 6 is the table's length; index 3, for example, gives 20 ms.
  return speedIndex >= 0 && speedIndex < 6 ? kMs[speedIndex] : 10.f;
}

template <typename T>
T* Find(const IGraphics& g, int tag) {
  // Null when no control has the tag or the control is of another type, so each display below is
  // skipped quietly when it is absent.
  return dynamic_cast<T*>(g.FindControlByTag(tag));
}

} // namespace

// Sets each display's whole configuration again from the current parameters, so repeated calls
// from UpdateNow leave the same result.
void FerrolithEditor::RestyleDisplays(IGraphics& g) {
  auto value = [this](int paramIdx) { return static_cast<int>(mPlug.GetParam(paramIdx)->Value()); };
  const IColor accent = mLook.colour3;
  const IColor valueColor = mLook.colour1;
  const IColor displayDark = mLook.colour7;
  const IColor displayLight = mLook.colour9;
  const IColor fillA = mLook.colour8;
  const IColor fillB = mLook.colour10;
  const IColor grey{255, 70, 70, 70};

  for (const int tag : {kCtrlTagMeterIn, kCtrlTagMeterOut}) {
    if (editor::LevelMeter* meter = Find<editor::LevelMeter>(g, tag)) {
      editor::LevelMeter::Config config;
      config.barColor = accent;
      config.holdColor = accent;
      // Only the input meter gets the ceiling marker.
      config.showCeilingMarker = tag == kCtrlTagMeterIn;
      config.ceilingMarkerColor = WithAlpha(valueColor, 127);
      meter->Configure(config);
    }
  }

  if (editor::PeakHistoryView* peak = Find<editor::PeakHistoryView>(g, kCtrlTagPeakDisplay)) {
    editor::PeakHistoryView::Config config;
    config.scaleIndex = value(kPeakDisplayScale_mode);
    const int speed = value(kPeakDisplaySpeed_mode);
    config.infiniteMode = speed == ProcessingEngine::kInfiniteSpeedIndex;
    config.msPerColumn = MsPerColumn(speed);
    config.traceColor = {displayLight, displayDark, accent, grey, grey};
    config.fillColor = {fillB, fillA, WithAlpha(accent, 127), grey, grey};
    config.traceEnabled = {true, true, false, false, false};
    config.traceFilled = {true, true, false, false, false};
    config.gainLine[0] = {false, WithAlpha(accent, 191), 2.f};
    config.gainLine[1] = {false, WithAlpha(accent, 127), 2.f};
    const int multiBand = value(kEnableMultiBand);
    const int band = value(kActiveBand);
    // Single band shows stage 0. Multiband mode 1 maps band 1 to stage 2, band 2 to stage 3 and
    // any other band to stage 1. Any other multiband value gives -1, which keeps both gain lines
    // off.
    const int stage = multiBand == 0 ? 0 : multiBand == 1 ? (band == 1 ? 2 : band == 2 ? 3 : 1) : -1;
    if (stage >= 0 && value(kDisableDisplayAnimations) == 0) {
      // With display animations disabled both lines stay off. Otherwise the first always shows,
      // and the second shows only in dual mode with the ceilings unlinked.
      config.gainLine[0].enabled = true;
      config.gainLine[1].enabled =
          value(ClipParamIdx(stage, kClipDualModeOffset)) == 1 && value(ClipParamIdx(stage, kClipLinkCeilOffset)) == 0;
    }
    peak->Configure(config);
  }

  // Each stage's display tag is kCtrlTagClipDisplay0 plus the stage, and its view follows that
  // stage's clip mode value.
  for (int stage = 0; stage < kNumClipStages; ++stage)
    if (editor::ClipResponseView* display = Find<editor::ClipResponseView>(g, kCtrlTagClipDisplay0 + stage))
      display->SetViewMode(value(ClipParamIdx(stage, kClipModeOffset)));

  if (editor::SpectrumView* spectrum = Find<editor::SpectrumView>(g, kCtrlTagSpectrum)) {
    editor::SpectrumView::Config config;
    config.lineColorA = displayDark;
    config.fillColorA = fillA;
    config.lineColorB = displayLight;
    config.fillColorB = fillB;
    config.bandLevelColor = WithAlpha(accent, 127);
    config.tiltDBPerOctave = 0.f;
    spectrum->Configure(config);
  }
}

} // namespace ferrolith

// The editor's share of the idle tick that shows what the processing measures: the records the
// audio thread queued for the peak history and the spectrum, the loudness and score readouts,
// the level meters with the ceiling marker, the peak display's gain lines and the clip-response
// displays' level marker. Main thread only; the measurements are read without a lock.

#include <cmath>
#include <cstring>
#include <memory>

#include "ControlTag.h"
#include "DisplayKinds.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IBasicControls.h"
#include "IGraphics.h"
#include "ParamIds.h"
#include "ReadoutText.h"

namespace ferrolith {

using iplug::igraphics::IGraphics;
using iplug::igraphics::ITextControl;

namespace {

constexpr float kSilenceDB = -144.f;

// Slots of the values the idle tick last wrote into the displays.
// The meters compare what they are given with what they show themselves.
enum ShownSlot : int {
  kShownGainLines = 0, // two gain lines
  kShownSpectrumSignals = 2,
  kShownClipLevel = 3,
  kShownPeakStill = 4, // the peak display stands still
};

template <typename T>
T* Find(const IGraphics& g, int tag) {
  return dynamic_cast<T*>(g.FindControlByTag(tag));
}

float Gain(double dB) { return static_cast<float>(std::exp(dB * 0.11512925464970228)); }

} // namespace

bool FerrolithEditor::ShownValueChanged(int slot, float value) {
  static_assert(kShownPeakStill + 1 == kNumShownValues);
  float& shown = mShownValues[static_cast<std::size_t>(slot)];
  const bool same = mShownValuesValid && (shown == value || (std::isnan(shown) && std::isnan(value)));
  shown = value;
  return !same;
}

int FerrolithEditor::ActiveDisplayStage() const {
  const double multiBand = mPlug.GetParam(kEnableMultiBand)->Value();
  if (static_cast<int>(multiBand) == 0) return 0;
  if (static_cast<int>(multiBand) != 1) return -1;
  const int band = static_cast<int>(mPlug.GetParam(kActiveBand)->Value());
  return band == 1 ? 2 : band == 2 ? 3 : 1;
}

void FerrolithEditor::IdleUpdateReadouts(IGraphics& g) {
  const bool peakRecordsArrived = ForwardDisplayRecords();
  auto show = [&g](const Readout& readout) {
    if (auto* text = Find<ITextControl>(g, readout.tag)) text->SetStr(readout.text.c_str());
  };
  const EngineReadouts& readouts = mPlug.mEngine.Readouts();
  const int multiBand = static_cast<int>(mPlug.GetParam(kEnableMultiBand)->Value());
  if (multiBand == 0 || multiBand == 1)
    for (const Readout& readout : ScoreReadouts(readouts, multiBand)) show(readout);

  LoudnessMeasurements loudness;
  loudness.integratedIn = mPlug.mEngine.InputLoudness().integratedLoudness.load(std::memory_order_relaxed);
  loudness.integratedOut = mPlug.mEngine.OutputLoudness().integratedLoudness.load(std::memory_order_relaxed);
  loudness.momentaryMaxPowerIn = mPlug.mEngine.InputLoudness().momentaryMaxPower.load(std::memory_order_relaxed);
  loudness.momentaryMaxPowerOut = mPlug.mEngine.OutputLoudness().momentaryMaxPower.load(std::memory_order_relaxed);
  loudness.peakMaxIn = readouts.peakMaxIn.load(std::memory_order_relaxed);
  loudness.peakMaxOut = readouts.peakMaxOut.load(std::memory_order_relaxed);
  for (const Readout& readout : LoudnessReadouts(loudness)) show(readout);

  IdleUpdateMeters(g);
  IdleUpdateDisplays(g, peakRecordsArrived);
  mShownValuesValid = true;
}

bool FerrolithEditor::ForwardDisplayRecords() {
  RecordQueues& queues = mPlug.Queues();
  PeakHistoryRecord record;
  bool peakRecords = false;
  while (queues.peakHistory.Pop(record)) {
    mPlug.SendControlMessage(record.controlTag, 0, static_cast<int>(sizeof record), &record);
    peakRecords = true;
  }
  if (!mSpectrumStaging) mSpectrumStaging = std::make_unique<SpectrumFrame>();
  while (queues.spectrum.Pop(*mSpectrumStaging))
    mPlug.SendControlMessage(mSpectrumStaging->controlTag, 0, static_cast<int>(sizeof(SpectrumFrame)),
                             mSpectrumStaging.get());
  return peakRecords;
}

void FerrolithEditor::IdleUpdateMeters(IGraphics& g) {
  const bool still = mPlug.GetParam(kDisableMeterAnimations)->Value() >= 0.5;
  const EngineReadouts& readouts = mPlug.mEngine.Readouts();
  // The meters mark themselves dirty when the levels move what they show.
  auto feed = [&](int tag, const std::array<EnvelopeReadout, 2>& envelopes) {
    editor::LevelMeter* meter = Find<editor::LevelMeter>(g, tag);
    if (!meter) return;
    for (int c = 0; c < 2; ++c) {
      const EnvelopeReadout& e = envelopes[static_cast<std::size_t>(c)];
      const float level = still ? kSilenceDB : static_cast<float>(LevelDB(e.level.load(std::memory_order_relaxed)));
      const float hold = still ? kSilenceDB : static_cast<float>(LevelDB(e.hold.load(std::memory_order_relaxed)));
      const float maximum = still ? kSilenceDB : static_cast<float>(LevelDB(e.maximum.load(std::memory_order_relaxed)));
      meter->SetChannelLevels(c, level, hold, maximum);
    }
  };
  feed(kCtrlTagMeterIn, readouts.input);
  feed(kCtrlTagMeterOut, readouts.output);

  editor::LevelMeter* input = Find<editor::LevelMeter>(g, kCtrlTagMeterIn);
  const int stage = ActiveDisplayStage();
  if (!input || (stage < 0 && !still)) return;
  float ceiling = kSilenceDB;
  if (!still) {
    const double p = mPlug.GetParam(ClipParamIdx(stage, kClipCeilingPOffset))->Value();
    const double n = mPlug.GetParam(ClipParamIdx(stage, kClip0CeilingN_dBFS - kClipStageBase))->Value();
    const bool dual = static_cast<int>(mPlug.GetParam(ClipParamIdx(stage, kClipDualModeOffset))->Value()) == 1;
    ceiling = static_cast<float>(dual ? std::min(p, n) : p);
  }
  input->SetCeilingMarker(ceiling);
}

void FerrolithEditor::IdleUpdateDisplays(IGraphics& g, bool peakRecordsArrived) {
  // The displays' setters mark them for redrawing themselves, so they are called only when what
  // they show changes.
  const bool displaysStill = mPlug.GetParam(kDisableDisplayAnimations)->Value() >= 0.5;
  const int stage = ActiveDisplayStage();
  if (editor::PeakHistoryView* peak = Find<editor::PeakHistoryView>(g, kCtrlTagPeakDisplay)) {
    const bool stillChanged = ShownValueChanged(kShownPeakStill, displaysStill ? 1.f : 0.f);
    if (displaysStill) {
      if (stillChanged || peakRecordsArrived) peak->ClearHistory();
    } else if (stage >= 0) {
      const int dual = static_cast<int>(mPlug.GetParam(ClipParamIdx(stage, kClipDualModeOffset))->Value());
      const float p = Gain(mPlug.GetParam(ClipParamIdx(stage, kClipCeilingPOffset))->Value());
      const float n = Gain(mPlug.GetParam(ClipParamIdx(stage, kClip0CeilingN_dBFS - kClipStageBase))->Value());
      if (dual == 0 || dual == 1) {
        const float second = dual == 0 ? p : n;
        // Both lines are noted, whether or not the first changed.
        const bool firstChanged = ShownValueChanged(kShownGainLines, p);
        const bool secondChanged = ShownValueChanged(kShownGainLines + 1, second);
        if (firstChanged || secondChanged || stillChanged) peak->SetGainLines(p, second);
      }
    }
  }
  if (editor::SpectrumView* spectrum = Find<editor::SpectrumView>(g, kCtrlTagSpectrum))
    if (ShownValueChanged(kShownSpectrumSignals, displaysStill ? 0.f : 1.f))
      spectrum->SetSignalsEnabled(!displaysStill, !displaysStill);
  // The curve follows the settings the audio thread publishes, which can change after the
  // parameters did and with no new level to redraw the display.
  for (int tag = kCtrlTagClipDisplay0; tag <= kCtrlTagClipDisplay3; ++tag)
    if (editor::ClipResponseView* display = Find<editor::ClipResponseView>(g, tag)) display->FollowCurve();
  const bool responseStill = mPlug.GetParam(kDisableResponseAnimations)->Value() >= 0.5;
  const float level =
      responseStill ? 0.f : static_cast<float>(mPlug.mEngine.Readouts().clipLevel.load(std::memory_order_relaxed));
  if (!ShownValueChanged(kShownClipLevel, level)) return;
  for (int tag = kCtrlTagClipDisplay0; tag <= kCtrlTagClipDisplay3; ++tag)
    if (editor::ClipResponseView* display = Find<editor::ClipResponseView>(g, tag)) display->SetLevelMarker(level);
}

} // namespace ferrolith

// Every parameter change and editor command reaches the plug-in here: mirrors are brought in
// line and requests raised. The engine follows the mirrors itself at the next block (a new
// factor or chain included), so nothing here waits for the audio thread or makes it wait, and
// the latency the host is told follows what the engine plays (FerrolithProcessing).

#include <mutex>

#include "Ferrolith.h"
#include "ParamChangeSource.h"
#include "ParamIds.h"
#include "SettingsMirror.h"

namespace {

// Parameters a host may not automate that still shape the sound: a host that offers them (a
// generic editor, a controller) changes them like any other, and the change must be heard.
bool ShapesTheSound(int paramIdx) {
  switch (paramIdx) {
    case kOSMode: case kOSOfflineMode: case kEnableMultiBand: case kMBLP_mode: case kMBFilterSlope_mode:
    case kSmartSilence_mode: case kMonitor_mode: return true;
    default: return false;
  }
}

enum StageEffect { kStoreOnly, kProcessing, kProcessingAndGUI, kPeakReset, kNotMirrored };

StageEffect StageEffectOf(int offset) {
  switch (offset) {
    case 0: case 4: case 5: case 6: case 7: return kProcessingAndGUI;
    case 1: return kPeakReset;
    case 25: return kNotMirrored;
    case 26: case 27: case 28: case 29: return kStoreOnly;
    default: return kProcessing;
  }
}

} // namespace

namespace {

// Exact comparison: a NaN always counts as a change.
bool StoreIfChanged(const MirrorField& field, double value) {
  if (field.asInt) {
    const auto v = static_cast<int32_t>(value);
    if (*field.asInt == v) return false;
    *field.asInt = v;
    return true;
  }
  if (field.asDouble) {
    if (*field.asDouble == value) return false;
    *field.asDouble = value;
    return true;
  }
  return false;
}

} // namespace

bool Ferrolith::StoreMirrorIfChanged(int paramIdx) {
  if (!IsMainThread()) return StoreAudioMirrorIfChanged(paramIdx);
  const double value = GetParam(paramIdx)->Value();
  std::lock_guard lock(mSettingsMutex);
  return StoreIfChanged(MirrorFieldOf(mSettings, paramIdx), value);
}

bool Ferrolith::StoreAudioMirrorIfChanged(int paramIdx) {
  const double value = GetParam(paramIdx)->Value();
  const auto index = static_cast<std::size_t>(paramIdx);
  if (index >= mAudioMirrorsPending.size()) return false;
  // Pending even when unchanged here: the main thread may have moved the shared mirror since.
  mAudioMirrorsPending[index] = 1;
  mAnyAudioMirrorPending = true;
  return StoreIfChanged(MirrorFieldOf(mAudioMirrors, paramIdx), value);
}

void Ferrolith::ExchangeAudioMirrors() {
  if (mAnyAudioMirrorPending) {
    for (std::size_t i = 0; i < mAudioMirrorsPending.size(); ++i) {
      if (!mAudioMirrorsPending[i]) continue;
      mAudioMirrorsPending[i] = 0;
      const int paramIdx = static_cast<int>(i);
      const MirrorField from = MirrorFieldOf(mAudioMirrors, paramIdx);
      const MirrorField to = MirrorFieldOf(mSettings, paramIdx);
      if (from.asInt && to.asInt) *to.asInt = *from.asInt;
      if (from.asDouble && to.asDouble) *to.asDouble = *from.asDouble;
    }
    mAnyAudioMirrorPending = false;
  }
  mAudioMirrors = mSettings;
}

GlobalSettings Ferrolith::Settings() const {
  std::lock_guard lock(mSettingsMutex);
  return mSettings;
}

void Ferrolith::OnParameterChange(int paramIdx, int source, int /*sampleOffset*/) {
  switch (source) {
    case kSourceReset: case kSourcePresetRecall: case kSourceUI: break;
    case kSourceHost: {
      const iplug::IParam* param = GetParam(paramIdx);
      if (!param || (!param->GetCanAutomate() && !ShapesTheSound(paramIdx))) return;
      break;
    }
    default: return;
  }

  if (OnScaleAction(paramIdx)) return;

  for (int stage = 0; stage < kNumClipStages; ++stage)
    OnStageParameterChange(paramIdx, stage, kClipStageParamCount * stage);
  DispatchGlobalParameter(paramIdx, source);
}

void Ferrolith::OnStageParameterChange(int paramIdx, int stage, int stageBase) {
  const int offset = paramIdx - stageBase - kClipStageBase;
  if (offset < 0 || offset >= kClipStageParamCount) return;
  const StageEffect effect = StageEffectOf(offset);
  if (effect == kNotMirrored) return;
  if (!StoreMirrorIfChanged(paramIdx)) return;
  (void)stage;
  switch (effect) {
    case kProcessingAndGUI: UpdateGUI(); break;
    case kPeakReset: mEngine.RequestPeakDisplayReset(); break;
    default: break;
  }
}

bool Ferrolith::DispatchGlobalParameter(int paramIdx, int source) {
  const iplug::IParam* param = GetParam(paramIdx);
  if (!param || (paramIdx >= kClipStageBase && paramIdx < kPeakDisplayScale_mode)) return false;
  if (paramIdx == kAutoUpdateCheck_mode) {
    StoreMirrorIfChanged(paramIdx);
    return true;
  }
  if (paramIdx == kMB0CrossOverFreq || paramIdx == kMB1CrossOverFreq) {
    // One handler for both: the lower frequency is caught up first.
    if (!StoreMirrorIfChanged(kMB0CrossOverFreq)) StoreMirrorIfChanged(kMB1CrossOverFreq);
    return true;
  }
  if (!StoreMirrorIfChanged(paramIdx)) return false;

  switch (paramIdx) {
    case kGUIScale: mResizeRequested = true; break;
    case kTooltips_mode: mTooltipsRequested = true; break;
    case kParamAB:
      if (source == kSourceUI) UpdateGUI(); // the A/B swap itself comes with the A/B store
      break;
    case kOSMode: case kOSOfflineMode: case kFinisher_Mode: case kMBLP_mode:
      UpdateGUI();
      break;
    case kEnableMultiBand:
      mEngine.RequestMeasurementReset();
      mEngine.RequestPeakDisplayReset();
      UpdateGUI();
      break;
    case kDelta_mode: case kMonitor_mode: case kPeakDisplayScale_mode: case kDisableDisplayAnimations:
    case kInfoView_mode: case kBigView_mode:
      UpdateGUI();
      break;
    case kPeakDisplaySpeed_mode: // the engine re-times the peak history at the next block
      mEngine.RequestPeakDisplayReset();
      UpdateGUI();
      break;
    case kActiveBand:
      mEngine.RequestPeakDisplayReset();
      UpdateGUI();
      break;
    default: break;
  }
  return true;
}

void Ferrolith::SetParameterAndNotify(int paramIdx, bool isNormalized, double value) {
  iplug::IParam* param = GetParam(paramIdx);
  if (!param) return;
  if (!isNormalized) {
    if (param->Value() == value) return;
    SetParameterValue(paramIdx, param->ToNormalized(value));
  } else {
    if (param->GetNormalized() == value) return;
    SetParameterValue(paramIdx, value);
  }
  SendParameterValueToControls(paramIdx, value, isNormalized);
}

// Every parameter change and editor command reaches the plug-in here: mirrors are brought in
// line, requests raised, and the latency recomputed after each accepted change. The engine
// follows the mirrors itself at the next block, so nothing here waits for the audio thread or
// makes it wait.

#include <mutex>

#include "Ferrolith.h"
#include "HostCode.h"
#include "ParamChangeSource.h"
#include "ParamIds.h"
#include "ParamRow.h"
#include "SettingsMirror.h"

namespace {

// Hosts that want a changed latency reported on the thread of the change.
bool ReportsLatencyOnChange(int host) {
  switch (host) {
    case kHostFLStudio: case kHostLogicPro: case kHostGarageBand:
    case kHostStudioOne: case kHostWaveform: case kHostSadie: return true;
    default: return false;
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
      if (!param || !param->GetCanAutomate()) return;
      break;
    }
    default: return;
  }

  if (OnScaleAction(paramIdx) || OnMenuAction(paramIdx)) return;

  bool processingChanged = false;
  for (int stage = 0; stage < kNumClipStages; ++stage)
    OnStageParameterChange(paramIdx, stage, kClipStageParamCount * stage, processingChanged);
  DispatchGlobalParameter(paramIdx, source, processingChanged);

  // A factor change still waiting gets its linear-phase kernels for the settings now in force
  // (a preset may change the chain after the factor). Host automation arrives on the audio
  // thread, which never prepares a factor.
  if (processingChanged && source != kSourceHost && mEngine.OversamplingChangePending())
    mEngine.RequestOversampling(mOSIndex, Settings());
  if (!processingChanged) return;
  mWantedLatency = mEngine.LatencyFor(IsMainThread() ? Settings() : mAudioMirrors);
  if (ReportsLatencyOnChange(GetHost()) && mWantedLatency != GetLatency()) ReportLatency(mWantedLatency);
}

void Ferrolith::OnStageParameterChange(int paramIdx, int stage, int stageBase, bool& processingChanged) {
  const int offset = paramIdx - stageBase - kClipStageBase;
  if (offset < 0 || offset >= kClipStageParamCount) return;
  if (!StoreMirrorIfChanged(paramIdx)) return;
  (void)stage;
  ApplyParamEffects(ParamRowOf(paramIdx)->effects, processingChanged);
}

bool Ferrolith::DispatchGlobalParameter(int paramIdx, int source, bool& processingChanged) {
  const ParamRow* row = ParamRowOf(paramIdx);
  if (!row || row->stage >= 0) return false;
  if (paramIdx == kAutoUpdateCheck_mode) {
    StoreMirrorIfChanged(paramIdx);
    return true;
  }
  if (paramIdx == kMB0CrossOverFreq || paramIdx == kMB1CrossOverFreq) {
    // One handler for both: the lower frequency is caught up first.
    if (StoreMirrorIfChanged(kMB0CrossOverFreq) || StoreMirrorIfChanged(kMB1CrossOverFreq)) processingChanged = true;
    return true;
  }
  if (!StoreMirrorIfChanged(paramIdx)) return false;
  unsigned effects = row->effects;
  // The A/B swap itself comes with the A/B store; the editor follows its own changes of the slot.
  if ((effects & kEffectUpdateGUIFromUI) && source == kSourceUI) effects |= kEffectUpdateGUI;
  ApplyParamEffects(effects, processingChanged);
  return true;
}

void Ferrolith::ApplyParamEffects(unsigned effects, bool& processingChanged) {
  if (effects & kEffectResize) mResizeRequested = true;
  if (effects & kEffectTooltips) mTooltipsRequested = true;
  if (effects & kEffectOversampling) ChangeOversampling();
  if (effects & kEffectProcessing) processingChanged = true;
  if (effects & kEffectMeasurementReset) mEngine.RequestMeasurementReset();
  if (effects & kEffectPeakDisplayReset) mEngine.RequestPeakDisplayReset();
  if (effects & kEffectUpdateGUI) UpdateGUI();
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

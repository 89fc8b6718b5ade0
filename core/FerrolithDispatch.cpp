// Every parameter change and editor command reaches the plug-in here: mirrors are brought in
// line and requests raised. The engine follows the mirrors itself at the next block (a new
// factor or chain included), so nothing here waits for the audio thread or makes it wait, and
// the latency the host is told follows what the engine plays (FerrolithProcessing).

#include <mutex>
#include <vector>

#include "Ferrolith.h"
#include "ParamChangeSource.h"
#include "ParamIds.h"
#include "ParamRow.h"
#include "SettingsMirror.h"

namespace ferrolith {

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
    case kSourceReset:
    case kSourcePresetRecall:
    case kSourceUI: break;
    case kSourceHost: {
      // A parameter a host may not automate still reaches the sound when the host changes it
      // (a generic editor, a controller): a change that shapes the sound must be heard.
      const ParamRow* row = ParamRowOf(paramIdx);
      if (!row || (!row->automatable && !(row->effects & kEffectSound))) return;
      break;
    }
    default: return;
  }

  if (OnPlugAction(paramIdx) || OnEditorAction(paramIdx)) return;

  for (int stage = 0; stage < kNumClipStages; ++stage)
    OnStageParameterChange(paramIdx, stage, kClipStageParamCount * stage);
  DispatchGlobalParameter(paramIdx, source);
}

void Ferrolith::OnStageParameterChange(int paramIdx, int stage, int stageBase) {
  const int offset = paramIdx - stageBase - kClipStageBase;
  if (offset < 0 || offset >= kClipStageParamCount) return;
  if (!StoreMirrorIfChanged(paramIdx)) return;
  (void)stage;
  ApplyParamEffects(ParamRowOf(paramIdx)->effects);
}

bool Ferrolith::DispatchGlobalParameter(int paramIdx, int source) {
  const ParamRow* row = ParamRowOf(paramIdx);
  if (!row || row->stage >= 0) return false;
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
  // Only the user's own switch of the slot swaps; a recalled state or preset only moves it.
  if (paramIdx == kParamAB && source == kSourceUI) SwapABSlots();
  unsigned effects = row->effects;
  // The A/B swap itself comes with the A/B store; the editor follows its own changes of the slot.
  if ((effects & kEffectUpdateGUIFromUI) && source == kSourceUI) effects |= kEffectUpdateGUI;
  ApplyParamEffects(effects);
  return true;
}

void Ferrolith::ApplyParamEffects(unsigned effects) {
  if (effects & kEffectResize) mResizeRequested = true;
  if (effects & kEffectTooltips) mTooltipsRequested = true;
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

void Ferrolith::SetParametersAndNotify(std::span<const std::pair<int, double>> plainValues) {
  std::vector<int> changed;
  changed.reserve(plainValues.size());
  for (const auto& [paramIdx, value] : plainValues) {
    iplug::IParam* param = GetParam(paramIdx);
    if (!param) continue;
    const double target = param->Constrain(value);
    if (param->Value() == target) continue;
    param->Set(target);
    changed.push_back(paramIdx);
  }
  if (changed.empty()) return;
  // All mirrors under one hold of the settings lock: a block takes either none or all of them.
  unsigned effects = kEffectNone;
  {
    std::lock_guard lock(mSettingsMutex);
    for (const int paramIdx : changed)
      if (StoreIfChanged(MirrorFieldOf(mSettings, paramIdx), GetParam(paramIdx)->Value()))
        effects |= ParamRowOf(paramIdx)->effects;
  }
  for (const int paramIdx : changed) SendParameterValueToControls(paramIdx, GetParam(paramIdx)->Value(), false);
  InformHostOfParamChanges(changed);
  if (effects & kEffectUpdateGUIFromUI) effects |= kEffectUpdateGUI;
  ApplyParamEffects(effects);
}

} // namespace ferrolith

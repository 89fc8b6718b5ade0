#include "SettingsMirror.h"

#include <cstddef>

#include "ParamIds.h"

namespace {

MirrorField StageField(ClipStageSettings& s, int offset) {
  switch (offset) {
    case 0: return {&s.active, nullptr};
    case 1: return {&s.processingMode, nullptr};
    case 2: return {nullptr, &s.inputVolume_dB};
    case 3: return {nullptr, &s.outputVolume_dB};
    case 4: return {&s.mode, nullptr};
    case 5: return {&s.dualMode, nullptr};
    case 6: return {&s.linkCeilPN, nullptr};
    case 7: return {&s.linkTonePN, nullptr};
    case 8: return {nullptr, &s.ceilingP_dBFS};
    case 9: return {nullptr, &s.toneP_pct};
    case 10: return {&s.tonePowerP, nullptr};
    case 11: return {nullptr, &s.advancedPA_pct};
    case 12: return {nullptr, &s.advancedPB_pct};
    case 13: return {nullptr, &s.advancedPC_pct};
    case 14: return {nullptr, &s.advancedPD_pct};
    case 15: return {nullptr, &s.ceilingN_dBFS};
    case 16: return {nullptr, &s.toneN_pct};
    case 17: return {&s.tonePowerN, nullptr};
    case 18: return {nullptr, &s.advancedNA_pct};
    case 19: return {nullptr, &s.advancedNB_pct};
    case 20: return {nullptr, &s.advancedNC_pct};
    case 21: return {nullptr, &s.advancedND_pct};
    case 22: return {nullptr, &s.satFeedback_pct};
    case 23: return {nullptr, &s.satDrive_pct};
    case 24: return {&s.satPower, nullptr};
    case 25: return {&s.satType, nullptr};
    case 26: return {&s.unityGainMode, nullptr};
    case 27: return {nullptr, &s.mix_pct};
    case 28: return {&s.solo, nullptr};
    case 29: return {&s.mute, nullptr};
    default: return {};
  }
}

} // namespace

MirrorField MirrorFieldOf(GlobalSettings& g, int paramIdx) {
  if (paramIdx >= kClipStageBase && paramIdx < kClipStageBase + kNumClipStages * kClipStageParamCount) {
    const int rel = paramIdx - kClipStageBase;
    return StageField(g.clipStage[static_cast<size_t>(rel / kClipStageParamCount)], rel % kClipStageParamCount);
  }
  switch (paramIdx) {
    case kGUIScale: return {nullptr, &g.guiScale};
    case kTooltips_mode: return {&g.tooltips, nullptr};
    case kAutoUpdateCheck_mode: return {&g.autoUpdateCheck, nullptr};
    case kParamAB: return {&g.abSlot, nullptr};
    case kOSMode: return {&g.osMode, nullptr};
    case kOSOfflineMode: return {&g.osOfflineMode, nullptr};
    case kSmartSilence_mode: return {&g.smartSilenceMode, nullptr};
    case kBypass_mode: return {&g.bypassMode, nullptr};
    case kFinisher_Mode: return {&g.finisherMode, nullptr};
    case kDCBlock_mode: return {&g.dcBlockMode, nullptr};
    case kDeltaClip_mode: return {&g.deltaClipMode, nullptr};
    case kDelta_mode: return {&g.deltaMode, nullptr};
    case kMonitor_mode: return {&g.monitorMode, nullptr};
    case kDAWSync_mode: return {&g.dawSyncMode, nullptr};
    case kEnableMultiBand: return {&g.enableMultiBand, nullptr};
    case kMBOutputVolume_dB: return {nullptr, &g.mbOutputVolume_dB};
    case kMB0CrossOverFreq: return {nullptr, &g.mb0CrossOverFreq};
    case kMB1CrossOverFreq: return {nullptr, &g.mb1CrossOverFreq};
    case kMBFilterSlope_mode: return {&g.mbFilterSlope, nullptr};
    case kMBCeil_dBFS: return {nullptr, &g.mbCeil_dBFS};
    case kMBLP_mode: return {&g.mbLinearPhaseMode, nullptr};
    case kPeakDisplayScale_mode: return {&g.peakDisplayScale, nullptr};
    case kPeakDisplaySpeed_mode: return {&g.peakDisplaySpeed, nullptr};
    case kPeakDisplayPause_mode: return {&g.peakDisplayPause, nullptr};
    case kDisableDisplayAnimations: return {&g.disableDisplayAnimations, nullptr};
    case kDisableMeterAnimations: return {&g.disableMeterAnimations, nullptr};
    case kDisableResponseAnimations: return {&g.disableResponseAnimations, nullptr};
    case kInfoView_mode: return {&g.infoViewMode, nullptr};
    case kActiveBand: return {&g.activeBand, nullptr};
    case kBigView_mode: return {&g.bigViewMode, nullptr};
    default: return {};
  }
}

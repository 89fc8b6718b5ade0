/*
 * Fixes each parameter's index: the global settings take 0 to 20, four clip stages take a block of
 * 30 each from 21 to 140, and the display options take 141 to 149. Only stage 0 has named
 * enumerators; the other stages' indices are reached through ClipParamIdx and the block offsets.
 * The static_asserts pin this layout, so a shift in it fails the build.
 */
#pragma once
// Parameter indices. The host addresses each parameter by its index; indices from 151 up are
// editor commands (ActionTag), not parameters.

enum EParams : int {
  kGUIScale = 0,
  kTooltips_mode = 1,
  kAutoUpdateCheck_mode = 2,
  kParamAB = 3,
  kOSMode = 4,
  kOSOfflineMode = 5,
  kSmartSilence_mode = 6,
  kBypass_mode = 7,
  kFinisher_Mode = 8,
  kDCBlock_mode = 9,
  kDeltaClip_mode = 10,
  kDelta_mode = 11,
  kMonitor_mode = 12,
  kDAWSync_mode = 13,
  kEnableMultiBand = 14,
  kMBOutputVolume_dB = 15,
  kMB0CrossOverFreq = 16,
  kMB1CrossOverFreq = 17,
  kMBFilterSlope_mode = 18,
  kMBCeil_dBFS = 19,
  kMBLP_mode = 20,

  // Stage 0; stage s adds 30 * s (see ClipParamIdx).
  kClip0Active = 21,
  // These follow implicitly from 21, with kClip0Mute ending at 50. Inserting or reordering one
  // here shifts every stage offset and every index derived from it.
  kClip0ProcessingMode,
  kClip0InputVolume_dB,
  kClip0OutputVolume_dB,
  kClip0Mode,
  kClip0DualMode,
  kClip0LinkCeilPN_mode,
  kClip0LinkTonePN_mode,
  kClip0Ceiling_dBFS,
  kClip0Tone_pct,
  kClip0TonePower,
  kClip0AdvancedA_pct,
  kClip0AdvancedB_pct,
  kClip0AdvancedC_pct,
  kClip0AdvancedD_pct,
  kClip0CeilingN_dBFS,
  kClip0ToneN_pct,
  kClip0ToneNPower,
  kClip0AdvancedNA_pct,
  kClip0AdvancedNB_pct,
  kClip0AdvancedNC_pct,
  kClip0AdvancedND_pct,
  kClip0SatFeedback_pct,
  kClip0SatDrive_pct,
  kClip0SatPower,
  kClip0SatType,
  kClip0UnityGainMode,
  kClip0Mix_pct,
  kClip0Solo,
  kClip0Mute,

  // Set explicitly because stages 1 to 3 have no enumerators of their own: 21 + 4 * 30 = 141.
  kPeakDisplayScale_mode = 141,
  kPeakDisplaySpeed_mode = 142,
  kPeakDisplayPause_mode = 143,
  kDisableDisplayAnimations = 144,
  kDisableMeterAnimations = 145,
  kDisableResponseAnimations = 146,
  kInfoView_mode = 147,
  kActiveBand = 148,
  kBigView_mode = 149,
  kParamCount = 150,
};

constexpr int kClipStageBase = 21;
constexpr int kClipStageParamCount = 30;
constexpr int kNumClipStages = 4;

// Offset of a stage parameter within its block of 30.
enum EClipStageOffset : int {
  // Only the offsets used by name elsewhere are listed. For example, kClipCeilingPOffset is 29 -
  // 21 = 8.
  kClipActiveOffset = kClip0Active - kClipStageBase,
  kClipProcessingModeOffset = kClip0ProcessingMode - kClipStageBase,
  kClipInputVolumeOffset = kClip0InputVolume_dB - kClipStageBase,
  kClipOutputVolumeOffset = kClip0OutputVolume_dB - kClipStageBase,
  kClipModeOffset = kClip0Mode - kClipStageBase,
  kClipDualModeOffset = kClip0DualMode - kClipStageBase,
  kClipLinkCeilOffset = kClip0LinkCeilPN_mode - kClipStageBase,
  kClipLinkToneOffset = kClip0LinkTonePN_mode - kClipStageBase,
  kClipCeilingPOffset = kClip0Ceiling_dBFS - kClipStageBase,
  kClipSatTypeOffset = kClip0SatType - kClipStageBase,
  kClipMixOffset = kClip0Mix_pct - kClipStageBase,
};

// For example, stage 2's mix is 21 + 30 * 2 + kClipMixOffset (27) = 108.
constexpr int ClipParamIdx(int stage, int offset) {
  return kClipStageBase + kClipStageParamCount * stage + offset;
}

static_assert(kClip0Mute == kClipStageBase + kClipStageParamCount - 1);
// Stage 0's block is exactly 30 long, and the last stage ends at 140, just before the display
// options.
static_assert(ClipParamIdx(kNumClipStages - 1, kClipStageParamCount - 1) == 140);

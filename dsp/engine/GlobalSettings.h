#pragma once
// The plug-in's own mirror of the global parameters and editor options, read by processing,
// the idle update and the editor. Same threading rules as ClipStageSettings.

#include <array>
#include <cstdint>

#include "ClipStageSettings.h"

namespace ferrolith {

struct GlobalSettings {
  static constexpr int kNumClipStages = 4;

  double guiScale = 1.0;
  int32_t editorWidth = 960;
  int32_t editorHeight = 720;
  int32_t autoUpdateCheck = 1;
  int32_t tooltips = 1;
  int32_t abSlot = 0;
  int32_t osMode = 0;        // 0 off, 1-8 = 2x to 256x
  int32_t osOfflineMode = 0; // 0 "1:1", 1 off, 2-9 = 2x to 256x
  std::array<ClipStageSettings, kNumClipStages> clipStage{};
  int32_t finisherMode = 0;
  int32_t deltaClipMode = 1;
  int32_t deltaMode = 0;
  int32_t monitorMode = 0;
  int32_t dcBlockMode = 0;
  int32_t bypassMode = 0;
  int32_t enableMultiBand = 0;
  int32_t mbLinearPhaseMode = 0;
  int32_t mbFilterSlope = 0; // 0 = 24 dB/Oct, 1 = 48 dB/Oct
  double mbOutputVolume_dB = 0.0;
  double mb0CrossOverFreq = 200.0;
  double mb1CrossOverFreq = 3000.0;
  double mbCeil_dBFS = 0.0;
  int32_t peakDisplayScale = 4;
  int32_t peakDisplaySpeed = 2;
  int32_t peakDisplayPause = 0;
  int32_t dawSyncMode = 1;
  int32_t smartSilenceMode = 0;
  int32_t infoViewMode = 0;
  int32_t bigViewMode = 0;
  int32_t activeBand = 0;
  int32_t disableDisplayAnimations = 0;
  int32_t disableMeterAnimations = 0;
  int32_t disableResponseAnimations = 0;
};

} // namespace ferrolith

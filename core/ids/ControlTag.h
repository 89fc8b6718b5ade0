#pragma once

namespace ferrolith {

// Tags under which the editor attaches the controls that the plug-in looks up. No control
// carries 2, 12, 16 or 20.

enum ControlTag : int {
  kCtrlTagPluginMenu = 1,
  kCtrlTagPresetMenu = 3,
  kCtrlTagUpdateIcon = 4,
  kCtrlTagClipScoreI = 5,
  kCtrlTagClipScoreM = 6,
  kCtrlTagClipScoreM2 = 7,
  kCtrlTagSatScoreI = 8,
  kCtrlTagSatScoreM = 9,
  kCtrlTagSatScoreM2 = 10,
  kCtrlTagLoudInIL = 11,
  kCtrlTagLoudInML = 13,
  kCtrlTagLoudInPK = 14,
  kCtrlTagLoudOutIL = 15,
  kCtrlTagLoudOutML = 17,
  kCtrlTagLoudOutPK = 18,
  kCtrlTagLoudDeltaIL = 19,
  kCtrlTagLoudDeltaML = 21,
  kCtrlTagLoudDeltaPK = 22,
  kCtrlTagMeterIn = 23,
  kCtrlTagMeterOut = 24,
  kCtrlTagPeakDisplay = 25,
  kCtrlTagSpectrum = 26,
  kCtrlTagClipDisplay0 = 27,
  kCtrlTagClipDisplay1 = 28,
  kCtrlTagClipDisplay2 = 29,
  kCtrlTagClipDisplay3 = 30,
};

} // namespace ferrolith

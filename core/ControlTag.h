#pragma once

namespace ferrolith {

// Tags under which the editor attaches the controls that the plug-in looks up.

enum ControlTag : int {
  kCtrlTagPluginMenu = 1,
  kCtrlTagPresetMenu = 3,
  kCtrlTagUpdateIcon = 4,
  kCtrlTagMeterIn = 23,
  kCtrlTagMeterOut = 24,
  kCtrlTagPeakDisplay = 25,
  kCtrlTagSpectrum = 26,
};

} // namespace ferrolith

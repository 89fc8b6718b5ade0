/*
 * Builds the editor's mode snapshot from the plug-in's parameters, reading each one as an integer.
 * It reads the global modes first, then four flags for every clip stage, each found through
 * ClipParamIdx with its offset.
 */
#include "EditorModesFromParams.h"

#include <cmath>

#include "ParamIds.h"

namespace ferrolith {

namespace {

// The value truncated towards zero; a value that is no number counts as 0.
int IntValue(const iplug::IPluginBase& plug, int paramIdx) {
  const iplug::IParam* param = plug.GetParam(paramIdx);
  // A null parameter reads as 0, as a NaN value does below.
  const double value = param ? param->Value() : 0.0;
  // The finiteness check comes first because casting NaN or infinity to int is undefined; 2.9
  // gives 2 and -0.7 gives 0.
  return std::isfinite(value) ? static_cast<int>(value) : 0;
}

} // namespace

editor::EditorModes EditorModesFromParams(const iplug::IPluginBase& plug) {
  editor::EditorModes modes;
  modes.abSlot = IntValue(plug, kParamAB);
  modes.bigView = IntValue(plug, kBigView_mode);
  modes.infoView = IntValue(plug, kInfoView_mode);
  modes.multiBand = IntValue(plug, kEnableMultiBand);
  modes.activeBand = IntValue(plug, kActiveBand);
  modes.finisher = IntValue(plug, kFinisher_Mode);
  // The stage index is the one ClipParamIdx takes.
  for (int stage = 0; stage < kNumClipStages; ++stage) {
    editor::EditorModes::Stage& s = modes.stages[static_cast<std::size_t>(stage)];
    s.active = IntValue(plug, ClipParamIdx(stage, kClipActiveOffset));
    s.dualMode = IntValue(plug, ClipParamIdx(stage, kClipDualModeOffset));
    s.linkCeil = IntValue(plug, ClipParamIdx(stage, kClipLinkCeilOffset));
    s.linkTone = IntValue(plug, ClipParamIdx(stage, kClipLinkToneOffset));
  }
  return modes;
}

} // namespace ferrolith

#pragma once
// Where a parameter change comes from, as the platform passes it.

#include "IPlugStructs.h"

namespace ferrolith {

enum ParamChangeSource : int {
  kSourceReset = iplug::kReset,
  kSourceHost = iplug::kHost,
  kSourcePresetRecall = iplug::kPresetRecall,
  kSourceUI = iplug::kUI,
};

} // namespace ferrolith

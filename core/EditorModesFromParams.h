#pragma once
// The modes the editor's groups follow, read from the parameters' current values.

#include "GroupVisibility.h"
#include "IPluginBase.h"

namespace ferrolith {

editor::EditorModes EditorModesFromParams(const iplug::IPluginBase& plug);

} // namespace ferrolith

#pragma once
// Declares the 150 parameters from their rows (ParamRow.h). Defaults come from the settings
// mirrors, so they are written down once.

#include "GlobalSettings.h"
#include "IPluginBase.h"

namespace ferrolith {

// Declares every parameter of `plug` from the defaults in `settings`.
void DeclareAllParams(iplug::IPluginBase& plug, GlobalSettings& settings);

} // namespace ferrolith

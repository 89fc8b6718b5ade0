#pragma once
// Declares the 150 parameters from their rows (ParamRow.h). Defaults come from the settings
// mirrors, so they are written down once.

#include "GlobalSettings.h"
#include "IPluginBase.h"

// Declares every parameter of `plug` from the defaults in `settings`.
void DeclareAllParams(iplug::IPluginBase& plug, GlobalSettings& settings);

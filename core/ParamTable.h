#pragma once
// The declarations of the 150 parameters: names, groups, kinds, ranges, steps, units, flags and
// display texts. Defaults come from the settings mirrors, so they are written down once.

#include "GlobalSettings.h"
#include "IPluginBase.h"

// Declares every parameter of `plug` from the defaults in `settings`.
void DeclareAllParams(iplug::IPluginBase& plug, GlobalSettings& settings);
// Declares the 30 parameters of one clip stage (base = 30 * stage).
void InitClipStageParams(iplug::IPluginBase& plug, GlobalSettings& settings, int stage, int base);

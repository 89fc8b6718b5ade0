#pragma once

#include "CheckReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Names, defaults, steps, units, flags, plain units and texts of all 151 host parameters of a
// freshly created instance.
void checkParameters (CheckReport& report, juce::AudioPluginInstance& instance);

#pragma once

#include "CheckReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Bus layouts, then stereo blocks at 48 kHz in single and double precision, with parameter
// changes and the host bypass along the way; the output must stay finite.
void checkProcessing (CheckReport& report, juce::AudioPluginInstance& instance);

#pragma once

#include "CheckReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Opens the plug-in's editor as a JUCE host does and works a switch and a knob with the X
// server's own pointer (a click, a drag). Each must reach the host as one gesture for its
// parameter alone: begin, the value changes, end, all on the host's main thread. The controls
// are found through the plug-in's own answer to "which parameter is under this pixel", so the
// check follows the editor's layout wherever it places them. Then the preset menu's next button
// is clicked: the host must read back every value the preset changed.
void checkEditsFromTheEditor (CheckReport& report, juce::AudioPluginInstance& instance);

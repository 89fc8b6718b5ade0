#pragma once

#include "CheckReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

// Opens the plug-in's editor in a window of its own on the X display, as a JUCE host does,
// and checks its size and the pixels of its frame at the GUI scale, through a resize from the
// GUI-scale parameter and through closing and reopening. Pictures of each opening go to
// shotDir when it is not empty.
void checkEditor (CheckReport& report, juce::AudioPluginInstance& instance, const std::string& shotDir);

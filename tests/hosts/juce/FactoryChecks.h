#pragma once

#include "CheckReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What JUCE's scan made of the bundle.
void checkDescription (CheckReport& report, const juce::OwnedArray<juce::PluginDescription>& types);

// The factory itself, read through the VST3 interfaces of the module JUCE has loaded.
void checkFactory (CheckReport& report, const juce::File& bundle);

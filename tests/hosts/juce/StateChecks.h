#pragma once

#include "CheckReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

using InstanceMaker = std::function<std::unique_ptr<juce::AudioPluginInstance>()>;

// Saves the state of an instance with changed settings, restores it into a second instance
// and compares every parameter; then feeds damaged state and expects no parameter to move.
void checkState (CheckReport& report, const InstanceMaker& makeInstance);

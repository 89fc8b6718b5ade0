#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

// JUCE lists a VST3 plug-in's parameters grouped by unit, not in index order; the checks
// address them by their VST3 identifier instead.
class ParametersById
{
public:
    explicit ParametersById (juce::AudioPluginInstance& instance);

    // Null when the plug-in has no parameter with this identifier.
    juce::AudioProcessorParameter* operator[] (int id) const;
    int size() const { return static_cast<int> (byId.size()); }

private:
    std::map<int, juce::AudioProcessorParameter*> byId;
};

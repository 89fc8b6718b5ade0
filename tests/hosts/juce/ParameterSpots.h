#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

// Where the plug-in's editor shows each parameter, in pixels of its view, as the plug-in itself
// answers through the view's IParameterFinder: a view of its own is opened in a scratch window,
// walked on a fine grid and closed again. The editor a host opens afterwards at the same scale
// shows its controls at the same pixels.
struct ParameterSpot
{
    juce::Rectangle<int> bounds; // every pixel that names the parameter lies inside
    juce::Point<int> centre;     // a pixel naming the parameter, the nearest to the middle of bounds
};

struct ParameterSpots
{
    bool viewOpened = false;    // a view was made and took the scratch window
    bool finderOffered = false; // the view answers IParameterFinder
    std::map<int, ParameterSpot> byId;
};

ParameterSpots findParameterSpots (juce::AudioPluginInstance& instance);

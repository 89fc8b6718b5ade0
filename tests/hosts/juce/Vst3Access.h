#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <string>

// The VST3 interfaces behind a JUCE-hosted instance, for what JUCE's parameter objects do not
// show: plain units, step counts, flags and units.
Steinberg::IPtr<Steinberg::Vst::IComponent> componentOf (const juce::AudioPluginInstance& instance);
Steinberg::IPtr<Steinberg::Vst::IEditController> editControllerOf (const juce::AudioPluginInstance& instance);

std::string toUtf8 (const Steinberg::Vst::String128& text);

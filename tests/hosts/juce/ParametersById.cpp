/*
 * Indexes the instance's hosted parameters by the integer read from their JUCE parameter ID;
 * parameters sharing a number keep the last one listed.
 */
#include "ParametersById.h"

ParametersById::ParametersById (juce::AudioPluginInstance& instance)
{
    for (auto* param : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            byId[hosted->getParameterID().getIntValue()] = param;
}

juce::AudioProcessorParameter* ParametersById::operator[] (int id) const
{
    auto found = byId.find (id);
    return found == byId.end() ? nullptr : found->second;
}

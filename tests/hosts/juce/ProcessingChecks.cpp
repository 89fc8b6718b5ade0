/*
 * Drives an instance through bus-layout queries and then audio. checkLayouts asks which
 * input/output pairs are accepted and sets stereo back. checkProcessing prepares at 48 kHz and
 * runs stereo sine blocks at default settings, at uneven sizes, with changed parameters and under
 * host bypass, then repeats in double precision if offered. One sample position is shared by every
 * runBlocks call, so the tone never jumps in phase between blocks.
 */
#include "ProcessingChecks.h"

#include "ExpectedParameters.h"
#include "ParametersById.h"

#include <cmath>
#include <string>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kMaxBlock = 512;

// Writes a 997 Hz tone at half scale, sine on the left and cosine on the right, advancing position
// once per sample; at position 48 the phase is 2π·997·48/48000, about 6.26 radians.
template <typename Sample>
void fillSine (juce::AudioBuffer<Sample>& buffer, int64_t& position)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * 997.0 * static_cast<double> (position) / kSampleRate;
        buffer.setSample (0, i, static_cast<Sample> (0.5 * std::sin (phase)));
        buffer.setSample (1, i, static_cast<Sample> (0.5 * std::cos (phase)));
    }
}

// Stops at the first NaN or infinity in any channel.
template <typename Sample>
bool allFinite (const juce::AudioBuffer<Sample>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// Runs blocks of the given sizes; true when every output sample was finite.
template <typename Sample>
bool runBlocks (juce::AudioPluginInstance& instance, std::initializer_list<int> sizes, int64_t& position)
{
    // One empty MIDI buffer serves all blocks, and each block gets a buffer of exactly its size;
    // once any block fails the result stays false, but the later blocks still run.
    juce::MidiBuffer midi;
    bool finite = true;
    for (int size : sizes)
    {
        juce::AudioBuffer<Sample> buffer (2, size);
        fillSine (buffer, position);
        instance.processBlock (buffer, midi);
        finite = finite && allFinite (buffer);
    }
    return finite;
}

// Turns a plain value into normalized form through the expected-parameter table and sets the
// parameter with that identifier, building a fresh identifier index on each call.
void setPlain (juce::AudioPluginInstance& instance, int id, double plain)
{
    const auto& p = expectedParameters()[static_cast<size_t> (id)];
    ParametersById (instance)[id]->setValueNotifyingHost (static_cast<float> (p.toNormalized (plain)));
}

void checkLayouts (CheckReport& report, juce::AudioPluginInstance& instance)
{
    report.section ("buses");
    report.check (instance.getBusCount (true) == 1 && instance.getBusCount (false) == 1, "one input bus and one output bus",
                  std::to_string (instance.getBusCount (true)) + " in, " + std::to_string (instance.getBusCount (false))
                      + " out");
    report.check (instance.getTotalNumInputChannels() == 2 && instance.getTotalNumOutputChannels() == 2,
                  "stereo in and out by default");
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    // Equal channel counts must be accepted and mixed counts refused.
    const struct
    {
        juce::AudioChannelSet in, out;
        bool supported;
        const char* name;
    } layouts[] {
        { stereo, stereo, true, "stereo to stereo" },
        { mono, mono, true, "mono to mono" },
        { mono, stereo, false, "mono to stereo" },
        { stereo, mono, false, "stereo to mono" },
    };
    for (const auto& l : layouts)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (l.in);
        layout.outputBuses.add (l.out);
        report.check (instance.checkBusesLayoutSupported (layout) == l.supported,
                      std::string (l.name) + (l.supported ? " is accepted" : " is refused"));
    }
    // The queries above only ask about layouts; setting stereo confirms the default layout still
    // applies before audio runs.
    juce::AudioProcessor::BusesLayout stereoLayout;
    stereoLayout.inputBuses.add (stereo);
    stereoLayout.outputBuses.add (stereo);
    report.check (instance.setBusesLayout (stereoLayout), "the stereo layout can be set again");
}
} // namespace

void checkProcessing (CheckReport& report, juce::AudioPluginInstance& instance)
{
    checkLayouts (report, instance);

    report.section ("processing at 48 kHz");
    int64_t position = 0;
    // Precision is chosen before prepareToPlay, so the instance prepares for the sample type it
    // will be fed.
    instance.setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    instance.prepareToPlay (kSampleRate, kMaxBlock);
    report.note ("reported latency: " + std::to_string (instance.getLatencySamples()) + " samples");
    report.check (instance.getLatencySamples() >= 0, "the latency is not negative");
    report.check (runBlocks<float> (instance, { 512, 512, 512, 512 }, position), "default settings give finite output");
    // Sizes from a single sample up to the prepared maximum of 512.
    report.check (runBlocks<float> (instance, { 1, 17, 511, 64, 512 }, position), "uneven block sizes give finite output");

    setPlain (instance, 23, 6.0);  // stage 0 input volume +6 dB
    setPlain (instance, 29, -3.0); // stage 0 ceiling -3 dBFS
    setPlain (instance, 8, 1);     // finisher on
    setPlain (instance, 44, 50.0); // stage 0 sat drive
    setPlain (instance, 45, 1);    // stage 0 saturation on
    report.check (runBlocks<float> (instance, { 512, 512, 512, 512 }, position), "changed settings give finite output");

    // The host bypass is switched on and then off, with blocks run in each state.
    instance.getBypassParameter()->setValueNotifyingHost (1.0f);
    report.check (runBlocks<float> (instance, { 512, 512 }, position), "bypassed output is finite");
    instance.getBypassParameter()->setValueNotifyingHost (0.0f);
    report.check (runBlocks<float> (instance, { 512, 512 }, position), "output after the bypass is finite");
    instance.releaseResources();

    report.section ("processing in double precision");
    // report.check returns its result, so the double-precision run happens only when the plug-in
    // claims support; single precision is set back afterwards.
    if (report.check (instance.supportsDoublePrecisionProcessing(), "the plug-in takes 64-bit samples"))
    {
        instance.setProcessingPrecision (juce::AudioProcessor::doublePrecision);
        instance.prepareToPlay (kSampleRate, kMaxBlock);
        report.check (runBlocks<double> (instance, { 512, 100, 512, 512 }, position), "64-bit output is finite");
        instance.releaseResources();
        instance.setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    }

    // Sets the five changed parameters back, each to the default value of the entry at the same
    // position in the instance's parameter list.
    for (int id : { 23, 29, 8, 44, 45 })
        ParametersById (instance)[id]->setValueNotifyingHost (instance.getParameters()[id]->getDefaultValue());
}

/*
 * Checks that a plug-in's state survives a save and restore, and that it ignores damaged data.
 * checkState makes three instances: the first takes kSettings and the host bypass, and its saved
 * state is loaded into the second. The third keeps its defaults and is fed damaged copies of the
 * saved component bytes, each rewrapped as a host state. Snapshots read through the edit
 * controller or through JUCE's cached parameters are compared with differences, whose text is
 * reported on failure. deliverChanges runs one silent block so parameter edits reach the processor
 * before a snapshot or save.
 */
#include "StateChecks.h"

#include "ExpectedParameters.h"
#include "ParametersById.h"
#include "Vst3Access.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
struct Setting
{
    // A VST3 parameter identifier and the value to give it in plain units.
    int id;
    double plain;
};

// Lists, numbers, both crossover curves, non-automatable and display options, every stage.
const Setting kSettings[] {
    { 0, 1.5 },     { 4, 2 },       { 5, 3 },     { 7, 1 },      { 8, 1 },     { 14, 1 },  { 15, 3.0 },  { 16, 500.0 },
    { 17, 7000.0 }, { 19, -1.5 },   { 23, 6.0 },  { 29, -3.0 },  { 30, 37.5 }, { 46, 4 },  { 48, 50.0 }, { 51, 0 },
    { 52, 3 },      { 89, -12.25 }, { 108, 0.0 }, { 134, 75.0 }, { 141, 0 },   { 142, 6 }, { 149, 2 },
};

// Every parameter's value and text, in identifier order with the host bypass last.
struct Snapshot
{
    std::vector<float> values;
    std::vector<juce::String> texts;
};

// What the plug-in itself holds, asked through its edit controller.
Snapshot snapshotOf (juce::AudioPluginInstance& instance)
{
    Snapshot s;
    auto controller = editControllerOf (instance);
    // kParameterCount + 1 slots: identifiers 0 to kParameterCount - 1, then the bypass identifier
    // in the last slot.
    for (int id = 0; id <= kParameterCount; ++id)
    {
        const auto paramId = static_cast<Steinberg::Vst::ParamID> (id < kParameterCount ? id : kBypassParameterId);
        // Without a controller, every slot holds -1 and the untouched zero-filled text, so the
        // snapshot still has full length.
        const double value = controller ? controller->getParamNormalized (paramId) : -1.0;
        Steinberg::Vst::String128 text {};
        if (controller)
            controller->getParamStringByValue (paramId, value, text);
        s.values.push_back (static_cast<float> (value));
        s.texts.push_back (toUtf8 (text));
    }
    return s;
}

// What JUCE shows a host of it: its own cached copy of the values.
Snapshot juceSnapshotOf (juce::AudioPluginInstance& instance)
{
    const ParametersById parameters (instance);
    Snapshot s;
    for (int id = 0; id <= kParameterCount; ++id)
    {
        // Same slot layout as snapshotOf, so the two kinds of snapshot compare slot by slot; a
        // missing parameter reads -1 and "missing".
        auto* param = parameters[id < kParameterCount ? id : kBypassParameterId];
        s.values.push_back (param ? param->getValue() : -1.0f);
        s.texts.push_back (param ? param->getCurrentValueAsText() : "missing");
    }
    return s;
}

// The first parameters that differ, as "id: a -> b"; empty when none does.
std::string differences (const Snapshot& expected, const Snapshot& actual)
{
    if (expected.values.size() != actual.values.size())
        return "parameter counts differ";
    std::string text;
    int shown = 0;
    // Slot i stands for identifier i except the last slot, which is the bypass; values within 1e-6
    // count as equal only if the texts also match. After six are shown, the seventh difference
    // stops the scan and appends " ...".
    for (size_t i = 0; i < expected.values.size(); ++i)
        if (std::abs (expected.values[i] - actual.values[i]) > 1e-6f || expected.texts[i] != actual.texts[i])
        {
            if (++shown > 6)
                return text + " ...";
            text += (text.empty() ? "" : ", ") + std::to_string (i) + ": " + expected.texts[i].toStdString() + " -> "
                    + actual.texts[i].toStdString();
        }
    return text;
}

void deliverChanges (juce::AudioPluginInstance& instance)
{
    // Prepares, runs one block of silence and releases, so queued parameter changes pass through a
    // process call.
    instance.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
    instance.releaseResources();
}

juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock bytes;
    // Unreadable data, or a wrapper without an IComponent child, gives an empty block.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
        if (auto* component = xml->getChildByName ("IComponent"))
            bytes.fromBase64Encoding (component->getAllSubText());
    return bytes;
}

// JUCE's own wrapping of a state, with the same bytes offered to the component and the controller.
juce::MemoryBlock hostStateWith (const juce::MemoryBlock& pluginState)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    xml.createNewChildElement ("IEditController")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock host;
    juce::AudioProcessor::copyXmlToBinary (xml, host);
    return host;
}

struct DamagedState
{
    std::string name;
    juce::MemoryBlock bytes;
};

std::vector<DamagedState> damagedVersionsOf (const juce::MemoryBlock& good)
{
    const auto size = good.getSize();
    // Prefix lengths are clamped to the state's size, so a short state yields its whole length
    // instead of reading past it.
    auto prefix = [&] (size_t n) { return juce::MemoryBlock (good.getData(), std::min (n, size)); };
    std::vector<DamagedState> damaged {
        { "an empty state", {} },
        { "the first byte only", prefix (1) },
        { "the first 4 bytes", prefix (4) },
        { "the first 8 bytes", prefix (8) },
        { "the first 16 bytes", prefix (16) },
        { "the first half", prefix (size / 2) },
        { "all but the last 4 bytes", prefix (size - 4) },
        { "all but the last byte", prefix (size - 1) },
    };

    juce::MemoryBlock header = good;
    for (size_t i = 0; i < std::min<size_t> (4, size); ++i)
        header[i] = 'X';
    damaged.push_back ({ "a wrong first four bytes", header });

    juce::MemoryBlock middle = good;
    // For a 30-byte state, bytes 10 to 19 become 0xFF.
    for (size_t i = size / 3; i < 2 * size / 3; ++i)
        middle[i] = static_cast<char> (0xFF);
    damaged.push_back ({ "its middle third overwritten", middle });

    // A fixed seed makes the noise the same on every run, so a failure can be repeated.
    std::mt19937 random (20240607);
    juce::MemoryBlock noise (size);
    for (size_t i = 0; i < size; ++i)
        noise[i] = static_cast<char> (random() & 0xFF);
    damaged.push_back ({ "random bytes of the same length", noise });
    return damaged;
}
} // namespace

void checkState (CheckReport& report, const InstanceMaker& makeInstance)
{
    report.section ("state saved and restored in a second instance");
    auto first = makeInstance();
    auto second = makeInstance();
    auto fresh = makeInstance();
    // Without all three instances nothing can be compared, so the checks stop here.
    if (!report.check (first && second && fresh, "three instances can be created"))
        return;
    // The untouched instance's values and saved state serve as the reference, and as the reset,
    // for the damaged-state checks.
    const auto defaults = snapshotOf (*fresh);
    juce::MemoryBlock defaultState;
    fresh->getStateInformation (defaultState);

    const auto& table = expectedParameters();
    const ParametersById firstParameters (*first);
    for (const auto& s : kSettings)
        firstParameters[s.id]->setValueNotifyingHost (
            static_cast<float> (table[static_cast<size_t> (s.id)].toNormalized (s.plain)));
    // Bypass is set too, so its slot is checked and saved along with the rest.
    first->getBypassParameter()->setValueNotifyingHost (1.0f);
    deliverChanges (*first);

    const auto changed = snapshotOf (*first);
    for (const auto& s : kSettings)
    {
        const auto& p = table[static_cast<size_t> (s.id)];
        const auto expected = p.textFor (s.plain);
        const auto& shown = changed.texts[static_cast<size_t> (s.id)];
        // A number may land a step off after the trip through a float; a list entry may not.
        const bool close = !p.isList() && std::abs (shown.getDoubleValue() - s.plain) <= p.step * 1.001;
        report.check (shown == juce::String (expected) || close,
                      "parameter " + std::to_string (s.id) + " (" + p.name + ") took " + expected,
                      "shows " + changed.texts[static_cast<size_t> (s.id)].toStdString());
    }
    report.check (changed.values.back() == 1.0f, "the host bypass took on");

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    // Only the IComponent bytes are kept; they are compared after resaving and cut up for the
    // damaged-state checks.
    const auto savedComponent = componentStateOf (saved);
    report.note ("component state: " + std::to_string (savedComponent.getSize()) + " bytes");
    report.check (savedComponent.getSize() > 4, "the component writes a state");
    auto savedXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    report.check (savedXml && savedXml->getChildByName ("IEditController") != nullptr, "the controller writes a state");
    // Reading out the state must not disturb the values just snapshotted.
    report.check (differences (changed, snapshotOf (*first)).empty(), "saving leaves the parameters as they were");

    // Each check below computes its difference twice: once to judge and once for the failure text.
    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    report.check (differences (changed, snapshotOf (*second)).empty(), "the second instance has every value of the first",
                  differences (changed, snapshotOf (*second)));
    report.check (differences (changed, juceSnapshotOf (*second)).empty(), "JUCE shows the second instance with those values",
                  differences (changed, juceSnapshotOf (*second)));
    deliverChanges (*second);
    report.check (differences (changed, snapshotOf (*second)).empty(), "the restored values survive processing",
                  differences (changed, snapshotOf (*second)));
    juce::MemoryBlock resaved;
    second->getStateInformation (resaved);
    // A full round trip: the second instance must write back, byte for byte, what it was given.
    report.check (componentStateOf (resaved) == savedComponent, "the second instance saves the same bytes",
                  std::to_string (componentStateOf (resaved).getSize()) + " bytes against "
                      + std::to_string (savedComponent.getSize()));

    // Loading the fresh instance's state into the first must undo every setting, bypass included.
    first->setStateInformation (defaultState.getData(), static_cast<int> (defaultState.getSize()));
    report.check (differences (defaults, snapshotOf (*first)).empty(), "a default state sets every value back",
                  differences (defaults, snapshotOf (*first)));

    report.section ("damaged state leaves the parameters alone");
    for (const auto& damaged : damagedVersionsOf (savedComponent))
    {
        // The damaged bytes are wrapped like a saved host state and loaded into the fresh
        // instance.
        const auto host = hostStateWith (damaged.bytes);
        fresh->setStateInformation (host.getData(), static_cast<int> (host.getSize()));
        const auto after = snapshotOf (*fresh);
        report.check (differences (defaults, after).empty(), "a state of " + damaged.name + " changes nothing",
                      differences (defaults, after));
        // Undo whatever got through, so one failure does not hide the next.
        fresh->setStateInformation (defaultState.getData(), static_cast<int> (defaultState.getSize()));
    }
    // Last, the intact bytes in the same wrapper must still restore every changed value, showing
    // that the damaged loads left the instance usable.
    const auto good = hostStateWith (savedComponent);
    fresh->setStateInformation (good.getData(), static_cast<int> (good.getSize()));
    report.check (differences (changed, snapshotOf (*fresh)).empty(), "a good state still restores after the damaged ones",
                  differences (changed, snapshotOf (*fresh)));
}

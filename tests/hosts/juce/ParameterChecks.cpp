/*
 * Checks the plug-in's parameters against expectedParameters() from two sides. The first is JUCE's
 * wrappers: names, defaults, texts, units, discreteness and automation. The second is the VST3
 * IEditController directly: indices, step counts, flags, units and plain/normalised conversion.
 * checkParameters runs the sections in order. It runs the controller section only when the
 * instance yields a controller, and the text sections only when every expected identifier was
 * found, because those sections dereference parameters[id] unchecked.
 */
#include "ParameterChecks.h"

#include "ExpectedParameters.h"
#include "ParametersById.h"
#include "Vst3Access.h"

#include <pluginterfaces/vst/ivstunits.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
using juce::AudioProcessorParameter;
namespace Vst = Steinberg::Vst;

std::string inQuotes (const juce::String& text)
{
    return ('"' + text + '"').toStdString();
}
std::string label (const ExpectedParameter& p)
{
    return "parameter " + std::to_string (p.id) + " (" + p.name + ")";
}

// The normalised values worth probing: every list entry, or the ends, the quarters and the default.
std::vector<double> probeValues (const ExpectedParameter& p)
{
    // A list's entries are spread evenly over 0 to 1, i/(n-1): with 9 entries the probes are 0,
    // 0.125, …, 1.
    std::vector<double> values;
    if (p.isList())
    {
        for (size_t i = 0; i < p.texts.size(); ++i)
            values.push_back (static_cast<double> (i) / static_cast<double> (p.texts.size() - 1));
        return values;
    }
    // The default is probed too, so a continuous parameter is also tested at its starting point.
    return { 0.0, 0.25, 0.5, 0.75, 1.0, p.toNormalized (p.defaultValue) };
}

// The plug-in's own current value of a parameter; JUCE's copy when the controller is unknown.
float currentValue (const AudioProcessorParameter& param, Vst::IEditController* controller, int id)
{
    // Reads the normalised value by identifier from the controller, bypassing the value JUCE
    // keeps.
    return controller ? static_cast<float> (controller->getParamNormalized (static_cast<Vst::ParamID> (id))) : param.getValue();
}

void checkAsJuceListsThem (CheckReport& report, const ParametersById& parameters, Vst::IEditController* controller)
{
    report.section ("the parameters as JUCE lists them");
    // JUCE copies the values once from the component's state when it creates an instance.
    std::string stale;
    // Gathers the identifiers where JUCE's value and the controller's differ by more than 1e-6.
    for (const auto& p : expectedParameters())
        if (auto* param = parameters[p.id];
            param && std::abs (param->getValue() - currentValue (*param, controller, p.id)) > 1e-6f)
            stale += (stale.empty() ? "" : ", ") + std::to_string (p.id);
    // The detail shows at most 80 characters of the identifier list.
    report.check (stale.empty(), "JUCE holds the plug-in's current values",
                  "differ for " + stale.substr (0, 80) + (stale.size() > 80 ? "..." : "")
                      + "; JUCE reads them through the component's getState");
    for (const auto& p : expectedParameters())
    {
        auto* param = parameters[p.id];
        const auto what = label (p);
        // A missing parameter skips its remaining checks.
        if (!report.check (param != nullptr, what + " exists with identifier " + std::to_string (p.id)))
            continue;
        report.check (param->getName (128) == juce::String (p.name), what + " is named " + inQuotes (p.name),
                      "got " + inQuotes (param->getName (128)));
        const double defaultNormalized = p.toNormalized (p.defaultValue);
        report.check (std::abs (param->getDefaultValue() - defaultNormalized) < 1e-6, what + " default",
                      "got " + std::to_string (param->getDefaultValue()) + ", expected " + std::to_string (defaultNormalized));
        const float value = currentValue (*param, controller, p.id);
        // Checks the controller's value when there is one, otherwise JUCE's.
        report.check (std::abs (value - defaultNormalized) < 1e-6, what + " starts at its default",
                      "got " + std::to_string (value));
        const auto defaultText = p.textFor (p.defaultValue);
        const auto shown = param->getText (value, 128);
        report.check (shown == juce::String (defaultText), what + " shows " + inQuotes (defaultText) + " at its default",
                      "got " + inQuotes (shown));
        // A parameter whose current value has a text of its own reports no unit.
        const bool showsText = p.isList() || defaultText == "Wet" || defaultText == "Dry";
        // e.g. a default shown as "Wet" is expected with an empty label, not with p.unit.
        const std::string unit = showsText ? "" : p.unit;
        report.check (param->getLabel() == juce::String (unit), what + " unit is " + inQuotes (unit),
                      "got " + inQuotes (param->getLabel()));
        report.check (param->isDiscrete() == p.isList(), what + (p.isList() ? " is discrete" : " is continuous"));
        // JUCE counts the list's entries as steps; the VST3 stepCount checked below is one less.
        if (p.isList())
            report.check (param->getNumSteps() == static_cast<int> (p.texts.size()),
                          what + " has " + std::to_string (p.texts.size()) + " steps",
                          "got " + std::to_string (param->getNumSteps()));
        report.check (param->isAutomatable() == p.isAutomatable,
                      what + (p.isAutomatable ? " is automatable" : " is not automatable"));
    }
}

void checkHostBypass (CheckReport& report, juce::AudioPluginInstance& instance)
{
    report.section ("the host bypass parameter");
    auto* bypass = instance.getBypassParameter();
    if (!report.check (bypass != nullptr, "JUCE finds a bypass parameter"))
        return;
    // The bypass must be the same object that ParametersById files under kBypassParameterId.
    report.check (ParametersById (instance)[kBypassParameterId] == bypass, "the bypass parameter has identifier 65536");
    report.check (bypass->getValue() == 0.0f, "the bypass starts off");
    report.check (bypass->isAutomatable(), "the bypass is automatable");
}

void checkThroughEditController (CheckReport& report, Vst::IEditController& controller)
{
    report.section ("the parameters through the edit controller");
    std::map<Vst::UnitID, std::string> unitNames;
    // Without IUnitInfo the name map stays empty, and each unit-name check below reports "no such
    // unit".
    if (Steinberg::FUnknownPtr<Vst::IUnitInfo> units (&controller); report.check (units, "the controller offers IUnitInfo"))
        for (Steinberg::int32 i = 0; i < units->getUnitCount(); ++i)
            if (Vst::UnitInfo info {}; units->getUnitInfo (i, info) == Steinberg::kResultOk)
                unitNames[info.id] = toUtf8 (info.name);

    for (const auto& p : expectedParameters())
    {
        const auto what = label (p);
        Vst::ParameterInfo info {};
        // getParameterInfo takes an index, so this requires index p.id to hold identifier p.id.
        if (!report.check (controller.getParameterInfo (p.id, info) == Steinberg::kResultOk
                               && info.id == static_cast<Vst::ParamID> (p.id),
                           what + " is at index " + std::to_string (p.id)))
            continue;
        // e.g. a list of 9 texts has stepCount 8; continuous parameters have 0.
        const int expectedSteps = p.isList() ? static_cast<int> (p.texts.size()) - 1 : 0;
        report.check (info.stepCount == expectedSteps, what + " step count " + std::to_string (expectedSteps),
                      "got " + std::to_string (info.stepCount));
        const bool canAutomate = (info.flags & Vst::ParameterInfo::kCanAutomate) != 0;
        const bool isList = (info.flags & Vst::ParameterInfo::kIsList) != 0;
        // Hidden and read-only both count as hidden here.
        const bool isHidden = (info.flags & (Vst::ParameterInfo::kIsHidden | Vst::ParameterInfo::kIsReadOnly)) != 0;
        report.check (canAutomate == p.isAutomatable && isList == p.isList() && !isHidden
                          && (info.flags & Vst::ParameterInfo::kIsBypass) == 0,
                      what + " flags", "got " + std::to_string (info.flags));
        const int unitId = expectedUnitIdForGroup (p.group);
        report.check (info.unitId == unitId, what + " is in unit " + std::to_string (unitId) + " (" + p.group + ")",
                      "got " + std::to_string (info.unitId));
        auto unitName = unitNames.find (info.unitId);
        report.check (unitName != unitNames.end() && unitName->second == p.group, what + " unit is named " + p.group,
                      unitName == unitNames.end() ? "no such unit" : "got " + unitName->second);

        // Hosts such as Ardour show and set values in plain units through these two conversions.
        std::string plainMismatch;
        for (double normalized : probeValues (p))
        {
            const double plain = controller.normalizedParamToPlain (p.id, normalized);
            // List values are whole entry numbers. A continuous value may be off by half a step,
            // e.g. 0.005 for a step of 0.01.
            const double expectedPlain = p.isList() ? std::round (p.toPlain (normalized)) : p.toPlain (normalized);
            const double tolerance = p.isList() ? 1e-9 : p.step * 0.5 + 1e-9;
            // The reverse conversion starts from the expected plain value and is compared with the
            // table's own normalisation.
            const double back = controller.plainParamToNormalized (p.id, expectedPlain);
            const double expectedBack = p.toNormalized (expectedPlain);
            // Only the last failing probe is kept for the report.
            if (std::abs (plain - expectedPlain) > tolerance || std::abs (back - expectedBack) > 1e-6)
                plainMismatch = "normalised " + std::to_string (normalized) + " -> plain " + std::to_string (plain)
                                + " (expected " + std::to_string (expectedPlain) + "), plain back -> " + std::to_string (back)
                                + " (expected " + std::to_string (expectedBack) + ")";
        }
        report.check (plainMismatch.empty(), what + " plain and normalised values convert", plainMismatch);
    }

    Vst::ParameterInfo bypass {};
    // The bypass comes after the regular parameters, at index kParameterCount.
    if (report.check (controller.getParameterInfo (kParameterCount, bypass) == Steinberg::kResultOk,
                      "index 150 holds the bypass"))
    {
        report.check (bypass.id == kBypassParameterId, "the bypass identifier is 65536", "got " + std::to_string (bypass.id));
        report.check ((bypass.flags & Vst::ParameterInfo::kIsBypass) != 0, "the bypass carries the bypass flag");
        report.check (bypass.stepCount == 1, "the bypass is a switch", "step count " + std::to_string (bypass.stepCount));
    }
    report.check (controller.getParameterCount() == kParameterCount + 1, "the controller counts 151 parameters");
}

struct TextCase
{
    int id;
    double plain;
    const char* text;
};

void checkTexts (CheckReport& report, const ParametersById& parameters)
{
    report.section ("display texts");
    const auto& table = expectedParameters();
    // 10 + 19990/16 = 1259.375 Hz, shown as "1259".
    const double halfwayHz = 10.0 + 19990.0 / 16.0;
    const TextCase cases[] {
        { 4, 0, "Off" },           { 4, 1, "2x" },
        { 4, 8, "256x" },          { 5, 0, "1:1" },
        { 5, 1, "Off" },           { 5, 9, "256x" },
        { 10, 1, "On" },           { 13, 1, "On" },
        { 141, 4, "-48dB" },       { 142, 2, "10ms" },
        { 142, 6, "infinite" },    { 3, 1, "B" },
        { 18, 1, "48 dB/Oct" },    { 149, 2, "Clip response" },
        { 148, 2, "Band 2" },      { 0, 1.0, "1.00" },
        { 0, 2.0, "2.00" },        { 15, 3.0, "+3.00" },
        { 15, -6.0, "-6.00" },     { 15, 0.0, "0.00" },
        { 16, 200.0, "200" },      { 17, 3000.0, "3000" },
        { 16, halfwayHz, "1259" }, { 16, 20000.0, "20000" },
        { 19, -48.0, "-48.00" },   { 29, -3.0, "-3.00" },
        { 29, 6.0, "+6.00" },      { 23, 6.0, "+6.00" },
        { 30, 37.5, "37.5" },      { 48, 0.0, "Dry" },
        { 48, 100.0, "Wet" },      { 48, 0.1, "0.1" },
        { 48, 99.9, "99.9" },      { 138, 50.0, "50.0" },
        { 139, 1, "On" },          { 46, 5, "Tape dirty" },
        { 22, 4, "Side" },         { 25, 3, "Clip Pro" },
    };
    for (const auto& c : cases)
    {
        // The table is indexed by identifier, so entry c.id describes parameter c.id.
        const auto& p = table[static_cast<size_t> (c.id)];
        // The plain value is normalised with the table's mapping before JUCE is asked for its
        // text.
        const auto text = parameters[c.id]->getText (static_cast<float> (p.toNormalized (c.plain)), 128);
        report.check (text == c.text, label (p) + " at " + std::to_string (c.plain) + " shows \"" + c.text + "\"",
                      "got " + inQuotes (text));
    }
    // Every list entry of every list parameter.
    for (const auto& p : table)
    {
        if (!p.isList())
            continue;
        std::string wrong;
        for (size_t i = 0; i < p.texts.size(); ++i)
        {
            // A list's plain value is the entry number, so entry i is normalised from i.
            const auto text = parameters[p.id]->getText (static_cast<float> (p.toNormalized (static_cast<double> (i))), 128);
            if (text != juce::String (p.texts[i]))
                wrong += ' ' + std::to_string (i) + ':' + inQuotes (text);
        }
        report.check (wrong.empty(), label (p) + " shows its list texts", "wrong:" + wrong);
    }
}

void checkTextRoundTrips (CheckReport& report, const ParametersById& parameters)
{
    report.section ("texts back to values");
    for (const auto& p : expectedParameters())
    {
        auto* param = parameters[p.id];
        if (param == nullptr)
            continue;
        std::string mismatch;
        // Each text read back must give the same text again. A list must also return the exact
        // value, while a continuous parameter may land elsewhere inside its displayed rounding.
        for (double normalized : probeValues (p))
        {
            const auto text = param->getText (static_cast<float> (normalized), 128);
            const float back = param->getValueForText (text);
            const auto textAgain = param->getText (back, 128);
            const bool valueKept = !p.isList() || std::abs (back - normalized) < 1e-6;
            if (textAgain != text || !valueKept)
                mismatch = inQuotes (text) + " -> " + std::to_string (back) + " -> " + inQuotes (textAgain);
        }
        report.check (mismatch.empty(), label (p) + " reads back its own texts", mismatch);
    }
    const struct
    {
        int id;
        const char* text;
        double plain;
    } typed[] {
        { 15, "+3.00", 3.0 }, { 15, "-6", -6.0 }, { 29, "-3.00", -3.0 }, { 48, "Dry", 0.0 },     { 48, "Wet", 100.0 },
        { 48, "50.0", 50.0 }, { 4, "4x", 2 },     { 5, "1:1", 0 },       { 142, "infinite", 6 }, { 17, "3000", 3000.0 },
    };
    const auto& table = expectedParameters();
    for (const auto& t : typed)
    {
        const auto& p = table[static_cast<size_t> (t.id)];
        const float value = parameters[t.id]->getValueForText (t.text);
        // The tolerance is 1e-5 on the normalised value.
        report.check (std::abs (value - p.toNormalized (t.plain)) < 1e-5,
                      label (p) + " reads \"" + t.text + "\" as " + std::to_string (t.plain),
                      "got normalised " + std::to_string (value));
    }
}
} // namespace

void checkParameters (CheckReport& report, juce::AudioPluginInstance& instance)
{
    report.section ("parameter count");
    const auto count = instance.getParameters().size();
    report.check (count == kParameterCount + 1, "the host sees 151 parameters (150 and the bypass)",
                  "got " + std::to_string (count));
    const ParametersById parameters (instance);
    // ParametersById must hold as many entries as JUCE lists.
    report.check (parameters.size() == count, "every parameter has its own identifier");
    bool allPresent = true;
    for (const auto& p : expectedParameters())
        allPresent = allPresent && parameters[p.id] != nullptr;
    report.check (allPresent, "identifiers 0 to 149 are all there");
    auto controller = editControllerOf (instance);
    // A null controller means the component does not also answer as the edit controller; later
    // sections then fall back to JUCE's values.
    report.check (controller, "the component is also the edit controller");
    checkAsJuceListsThem (report, parameters, controller.get());
    checkHostBypass (report, instance);
    if (controller)
        checkThroughEditController (report, *controller);
    // checkTexts and checkTextRoundTrips dereference parameters[id] without checking it, so they
    // run only when every identifier is present.
    if (!allPresent)
        return;
    checkTexts (report, parameters);
    checkTextRoundTrips (report, parameters);
}

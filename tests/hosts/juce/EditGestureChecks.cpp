/*
 * Drives the plug-in's editor with pointer events from the X server and checks what the host sees.
 * checkEditsFromTheEditor asks the plug-in which parameter sits under each pixel and picks one
 * on/off switch and one continuous control from that map. It then runs four steps in a fixed order
 * on one open editor: a click on the switch, an upward drag on the knob, a quick drag of the
 * corner resizer, and a click on the next-preset button. The resize returns the scale it reached,
 * and both the switch click after it and the preset click use that scale to turn editor points
 * into screen pixels. One EditRecorder is shared by the click and drag helpers, and each drains it
 * before acting so that its own edits are checked alone.
 */
#include "EditGestureChecks.h"

#include "EditorFrame.h"
#include "ExpectedParameters.h"
#include "FakeInput.h"
#include "HostEdits.h"
#include "ParameterSpots.h"
#include "ParametersById.h"
#include "ScreenGrab.h"
#include "Vst3Access.h"

#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The knob drag is kDragSteps moves of kDragStepPx pixels each; dragKnob passes the step negated,
// 4 × −8 = −32 pixels in all, and its check reads that as a drag upwards.
constexpr int kDragSteps = 4;
constexpr int kDragStepPx = 8;
// Parameters worth working first when the editor shows them.
constexpr int kFinisherSwitch = 8;
constexpr int kDCBlockSwitch = 9;
constexpr int kInputVolumeKnob = 23;
// Parameter identifiers run from 0 to kPlugParams − 1; stepToNextPreset walks every one of them
// and skips those JUCE does not list.
constexpr int kPlugParams = 150;
// The next-preset button in editor points at 100 %; stepToNextPreset multiplies both coordinates
// by the current scale, so at 1.9 it clicks 1159, 38 pixels from the editor's origin.
constexpr int kNextPresetX = 610, kNextPresetY = 20;

// Linear search of the expected table by identifier; returns null for an identifier the table
// lacks, so callers must test the result.
const ExpectedParameter* expected (int id)
{
    for (const auto& p : expectedParameters())
        if (p.id == id)
            return &p;
    return nullptr;
}

// The first of the preferred parameters that the editor shows, else the first shown whose kind
// fits, in identifier order.
std::optional<int> firstShown (const ParameterSpots& spots, bool (*fits) (const ExpectedParameter&),
                               std::initializer_list<int> preferred)
{
    for (int id : preferred)
        if (spots.byId.count (id) != 0)
            return id;
    // Reached only when no preferred identifier is shown; it follows spots.byId's own iteration
    // order, and identifiers with no expected entry never qualify.
    for (const auto& [id, spot] : spots.byId)
        if (const auto* p = expected (id); p != nullptr && fits (*p))
            return id;
    // Empty when nothing shown fits; the caller reports that and stops.
    return std::nullopt;
}

bool isOnOffSwitch (const ExpectedParameter& p)
{
    // An exact match of these two texts in this order, so a two-entry list such as A/B does not
    // count as a switch.
    return p.texts == std::vector<std::string> { "Off", "On" };
}

bool isContinuous (const ExpectedParameter& p)
{
    // Any number parameter counts, whether its unit is dB, percent or hertz.
    return !p.isList() && p.id != 0; // the GUI scale belongs to the corner resizer
}

std::string label (int id)
{
    const auto* p = expected (id);
    // Adds the expected name in brackets when the table knows the identifier, e.g. "parameter 9
    // (DC Block mode)"; otherwise the label is just the number.
    return "parameter " + std::to_string (id) + (p != nullptr ? " (" + p->name + ")" : "");
}

void clickSwitch (CheckReport& report, EditRecorder& recorder, juce::AudioProcessorParameter& param, int id,
                  juce::Point<int> centre)
{
    const float before = param.getValue();
    // Drains whatever the recorder already holds, so the take() after the click returns only the
    // edits this click caused.
    recorder.take();
    const bool sent = fakeClick (centre);
    // Lets the click's events reach the editor and the host before the value is read back.
    settle (kSettleMs);
    report.check (sent, "the X server takes a click on the switch of " + label (id));
    const float after = param.getValue();
    // Passes only if the value crossed 0.5: from below 0.5 it must end at 0.5 or above, and from
    // 0.5 or above it must end below.
    report.check ((before < 0.5f) == (after >= 0.5f), "the click flips " + label (id),
                  "from " + juce::String (before).toStdString() + " to " + juce::String (after).toStdString());
    checkGesture (report, recorder.take(), id, 1, "the click on the switch");
}

void dragKnob (CheckReport& report, EditRecorder& recorder, juce::AudioProcessorParameter& param, int id, juce::Point<int> centre)
{
    // Half-way, so an upward drag has room to raise it.
    param.setValueNotifyingHost (0.5f);
    // Lets this host-side change arrive before the recorder is drained, so it is not counted as
    // part of the drag.
    settle (kSettleMs);
    const float before = param.getValue();
    recorder.take();
    const bool sent = fakeDrag (centre, kDragSteps, -kDragStepPx);
    report.check (sent, "the X server takes a drag on the knob of " + label (id));
    const float after = param.getValue();
    report.check (after > before, "dragging upwards raises " + label (id),
                  "from " + juce::String (before).toStdString() + " to " + juce::String (after).toStdString());
    checkGesture (report, recorder.take(), id, 2, "the drag on the knob");
}
// The preset menu's next button (editor points; it names no parameter under the pointer): the
// next factory preset changes many parameters at once, and the host must read back every value
// the plug-in holds.
void stepToNextPreset (CheckReport& report, juce::AudioPluginInstance& instance, juce::Point<int> origin, float scale)
{
    // Builds the identifier lookup afresh, then reads each parameter both through JUCE and through
    // the VST3 edit controller.
    const ParametersById params (instance);
    const auto controller = editControllerOf (instance);
    // Without the controller there is nothing to compare against, so this step stops here.
    if (!report.check (controller, "the host reaches the edit controller"))
        return;
    // Host values before the click, indexed by identifier; parameters JUCE lacks get 0 here and
    // are skipped in the comparison below.
    std::vector<float> before;
    for (int id = 0; id < kPlugParams; ++id)
        before.push_back (params[id] != nullptr ? params[id]->getValue() : 0.f);
    // origin comes from the caller; the button's point offset is scaled and rounded, e.g. 610 ×
    // 1.25 = 762.5 rounds to 763.
    const bool sent = fakeClick (origin
                                 + juce::Point<int> (static_cast<int> (std::lround (kNextPresetX * scale)),
                                                     static_cast<int> (std::lround (kNextPresetY * scale))));
    settle (kSettleMs);
    report.check (sent, "the X server takes a click on the next preset button");
    int changed = 0;
    std::string differing;
    for (int id = 0; id < kPlugParams; ++id)
    {
        if (params[id] == nullptr)
            continue;
        const float hostValue = params[id]->getValue();
        // Counts parameters whose host value moved at all, compared exactly as floats.
        changed += hostValue != before[static_cast<size_t> (id)] ? 1 : 0;
        // The plug-in's own normalised value, read as a double straight from its edit controller.
        const double plugValue = controller->getParamNormalized (static_cast<Steinberg::Vst::ParamID> (id));
        // Differences up to 1e-6 are tolerated between the float the host holds and the double the
        // controller returns; identifiers beyond that are collected comma-separated, e.g. "23,
        // 51".
        if (std::abs (hostValue - plugValue) > 1e-6)
            differing += (differing.empty() ? "" : ", ") + std::to_string (id);
    }
    report.check (changed > 1, "the next preset changes several parameters the host reads",
                  std::to_string (changed) + " changed");
    report.check (differing.empty(), "after the preset the host reads every value the plug-in holds", "differing: " + differing);
}
// A quick drag on the corner resizer (twenty moves in about a second) towards 190 %, released
// beyond where the window has got to: afterwards the host's window and the editor's drawing agree
// on one scale, and a click on the switch, where it is drawn now, still acts. Returns that scale.
float dragCornerQuickly (CheckReport& report, juce::AudioProcessorEditor& editor, EditRecorder& recorder,
                         juce::AudioProcessorParameter& switchParam, int switchId, juce::Point<int> switchAt100)
{
    // Twenty moves with 1000 / 20 = 50 ms of settling after each make the drag last about a
    // second.
    constexpr int kMoves = 20;
    const auto origin = editor.getScreenPosition();
    // Both offsets are relative to the editor: the resizer's middle at 100 % and a target about
    // 1.92 times as far out on each axis (1830 / 952, 1370 / 712), where the button is released.
    const juce::Point<int> corner = origin + juce::Point<int> (952, 712), target = origin + juce::Point<int> (1830, 1370);
    // Each fake input step runs only while every earlier one was sent; after a failure the rest
    // are skipped and sent stays false.
    bool sent = fakeMove (corner.x, corner.y);
    settle (kStepMs);
    sent = sent && fakeButton (true);
    for (int i = 1; i <= kMoves && sent; ++i)
    {
        // Linear steps by integer division: move 1 lands 878 × 1 / 20 = 43 and 658 × 1 / 20 = 32
        // pixels past the corner, and move 20 lands exactly on the target.
        sent = fakeMove (corner.x + (target.x - corner.x) * i / kMoves, corner.y + (target.y - corner.y) * i / kMoves);
        settle (1000 / kMoves);
    }
    sent = sent && fakeButton (false);
    settle (kSettleMs);
    report.check (sent, "the X server takes a quick drag on the corner resizer");
    // The scale is read from the size the editor ended at, not from the target, because the
    // release point lies beyond where the window has got to.
    const int w = editor.getWidth(), h = editor.getHeight();
    const float scale = static_cast<float> (w) / kEditorWidthPt;
    // The height must be within one pixel of the 4:3 height at that scale, which allows for
    // rounding; a scale above 1.5 shows that the drag took effect.
    report.check (scale > 1.5f && std::abs (h - static_cast<int> (std::lround (kEditorHeightPt * scale))) <= 1,
                  "the quick drag grew the editor and kept its 4:3 shape",
                  "it is " + std::to_string (w) + " x " + std::to_string (h));
    // Grabs the editor's screen rectangle at its new size for the frame inspection.
    const ScreenGrab shot = ScreenGrab::capture (origin.x, origin.y, w, h);
    for (const FrameFinding& finding : inspectEditorFrame (shot, scale))
        report.check (finding.ok, "after the quick drag the editor draws at its window's scale: " + finding.what, finding.detail);
    // The switch centre found at 100 % is moved to where it is drawn now, e.g. (40, 30) at 1.9
    // becomes (76, 57).
    const auto at = juce::Point<int> (static_cast<int> (std::lround (static_cast<float> (switchAt100.x) * scale)),
                                      static_cast<int> (std::lround (static_cast<float> (switchAt100.y) * scale)));
    clickSwitch (report, recorder, switchParam, switchId, origin + at);
    return scale;
}
} // namespace

// Every early return happens before the editor is created; the later steps assume that both
// controls were found and that JUCE lists both of them.
void checkEditsFromTheEditor (CheckReport& report, juce::AudioPluginInstance& instance)
{
    report.section ("edits from the editor's controls");
    // Asks the plug-in, through its own view, which parameter sits at each pixel, before JUCE's
    // editor is created below.
    const ParameterSpots spots = findParameterSpots (instance);
    if (!report.check (spots.viewOpened, "a view of the editor opens in a window of the host's")
        || !report.check (spots.finderOffered, "the view names the parameter under a pixel (IParameterFinder)"))
        return;
    // Switches that change the sound alone (DC block, finisher), before those that also bypass the
    // plug-in or rearrange the editor; the first stage's input volume knob before other values.
    const auto switchId = firstShown (spots, isOnOffSwitch, { kDCBlockSwitch, kFinisherSwitch });
    const auto knobId = firstShown (spots, isContinuous, { kInputVolumeKnob });
    if (!report.check (switchId.has_value(), "the editor shows an on/off switch bound to a parameter")
        || !report.check (knobId.has_value(), "the editor shows a knob or other value control bound to a parameter"))
        return;
    // Records which controls were chosen and where they lie, so a failing run shows what was
    // worked.
    report.note ("switch: " + label (*switchId) + " at " + spots.byId.at (*switchId).bounds.toString().toStdString()
                 + "; knob: " + label (*knobId) + " at " + spots.byId.at (*knobId).bounds.toString().toStdString());

    const ParametersById params (instance);
    // Null when JUCE lists no parameter with that identifier; checked just below.
    auto* switchParam = params[*switchId];
    auto* knobParam = params[*knobId];
    if (!report.check (switchParam != nullptr && knobParam != nullptr, "JUCE lists both parameters"))
        return;
    // The host owns the editor here; the reset() below destroys it while the window still exists.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (!report.check (editor != nullptr, "JUCE creates the editor"))
        return;
    {
        EditorWindow window (*editor);
        settle (kSettleMs);
        // Created after the window has settled; the helpers still drain it before each action.
        EditRecorder recorder (instance);
        const auto origin = editor->getScreenPosition();
        clickSwitch (report, recorder, *switchParam, *switchId, origin + spots.byId.at (*switchId).centre);
        dragKnob (report, recorder, *knobParam, *knobId, origin + spots.byId.at (*knobId).centre);
        // The scale returned here sizes the preset click, while origin stays the one taken before
        // the resize.
        const float scale =
            dragCornerQuickly (report, *editor, recorder, *switchParam, *switchId, spots.byId.at (*switchId).centre);
        stepToNextPreset (report, instance, origin, scale);
        // The view leaves the host's window before that window goes.
        editor.reset();
    }
    // A short pause after the window has closed, before the next section runs.
    settle (100);
}

#include "EditGestureChecks.h"

#include "ExpectedParameters.h"
#include "FakePointer.h"
#include "ParameterSpots.h"
#include "ParametersById.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Long enough for the view to attach, draw and serve an idle tick (20 ms) on a slow machine.
constexpr int kSettleMs = 400;
// Between the steps of a gesture: the host's loop hands each X event to the view.
constexpr int kStepMs = 60;
constexpr int kDragSteps = 4;
constexpr int kDragStepPx = 8;
// Parameters worth working first when the editor shows them.
constexpr int kFinisherSwitch = 8;
constexpr int kDCBlockSwitch = 9;
constexpr int kInputVolumeKnob = 23;

void settle (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// The borderless top-level window a host puts the editor in, at the screen's origin.
class EditorWindow final : public juce::Component
{
public:
    explicit EditorWindow (juce::AudioProcessorEditor& editor)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setBounds (0, 0, editor.getWidth(), editor.getHeight());
        addToDesktop (0);
        setVisible (true);
    }
    void childBoundsChanged (juce::Component* child) override { setSize (child->getWidth(), child->getHeight()); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::magenta); }
};

// What the host heard from the plug-in, in order.
struct HostEdit
{
    enum class Kind
    {
        begin,
        perform,
        end
    };
    int id;
    Kind kind;
    float value;
    bool onMainThread;
};

class EditRecorder final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit EditRecorder (juce::AudioPluginInstance& instance)
    {
        for (auto* param : instance.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            {
                idByIndex[param->getParameterIndex()] = hosted->getParameterID().getIntValue();
                param->addListener (this);
                listenedTo.push_back (param);
            }
    }
    ~EditRecorder() override
    {
        for (auto* param : listenedTo)
            param->removeListener (this);
    }
    EditRecorder (const EditRecorder&) = delete;
    EditRecorder& operator= (const EditRecorder&) = delete;

    std::vector<HostEdit> take() { return std::exchange (edits, {}); }

private:
    void parameterValueChanged (int index, float value) override { add (index, HostEdit::Kind::perform, value); }
    void parameterGestureChanged (int index, bool starting) override
    {
        add (index, starting ? HostEdit::Kind::begin : HostEdit::Kind::end, 0.f);
    }
    void add (int index, HostEdit::Kind kind, float value)
    {
        const bool main = juce::MessageManager::getInstance()->isThisTheMessageThread();
        const juce::ScopedLock lock (guard);
        edits.push_back ({ idByIndex[index], kind, value, main });
    }

    juce::CriticalSection guard;
    std::map<int, int> idByIndex;
    std::vector<juce::AudioProcessorParameter*> listenedTo;
    std::vector<HostEdit> edits;
};

std::string describe (const std::vector<HostEdit>& edits)
{
    std::string text;
    for (const auto& e : edits)
    {
        if (!text.empty())
            text += ", ";
        text.append (e.kind == HostEdit::Kind::begin ? "begin " : e.kind == HostEdit::Kind::end ? "end " : "perform ");
        text.append (std::to_string (e.id));
        if (e.kind == HostEdit::Kind::perform)
            text.append ("=").append (juce::String (e.value, 3).toStdString());
        if (!e.onMainThread)
            text += " (off the main thread)";
    }
    return text.empty() ? "nothing" : text;
}

// Checks that the edits are exactly one gesture on one parameter: begin, at least `minPerforms`
// value changes, end, every one from the host's main thread.
void checkGesture (CheckReport& report, const std::vector<HostEdit>& edits, int id, size_t minPerforms, const std::string& what)
{
    const std::string seen = std::string ("the host heard: ").append (describe (edits));
    size_t performs = 0;
    bool onlyThisParameter = true, allOnMain = true;
    for (const auto& e : edits)
    {
        onlyThisParameter = onlyThisParameter && e.id == id;
        allOnMain = allOnMain && e.onMainThread;
        performs += e.kind == HostEdit::Kind::perform ? 1 : 0;
    }
    const bool framed = edits.size() >= 2 && edits.front().kind == HostEdit::Kind::begin
                        && edits.back().kind == HostEdit::Kind::end && performs == edits.size() - 2;
    report.check (onlyThisParameter && !edits.empty(), what + " reaches the host for its parameter alone", seen);
    report.check (framed && performs >= minPerforms,
                  what + " is one gesture: begin, " + (minPerforms > 1 ? "value changes" : "a value change") + ", end", seen);
    report.check (allOnMain, what + ": every edit arrives on the host's main thread", seen);
    report.note (what + ": " + seen);
}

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
    for (const auto& [id, spot] : spots.byId)
        if (const auto* p = expected (id); p != nullptr && fits (*p))
            return id;
    return std::nullopt;
}

bool isOnOffSwitch (const ExpectedParameter& p)
{
    return p.texts == std::vector<std::string> { "Off", "On" };
}

bool isContinuous (const ExpectedParameter& p)
{
    return !p.isList() && p.id != 0; // the GUI scale belongs to the corner resizer
}

std::string label (int id)
{
    const auto* p = expected (id);
    return "parameter " + std::to_string (id) + (p != nullptr ? " (" + p->name + ")" : "");
}

void clickSwitch (CheckReport& report, EditRecorder& recorder, juce::AudioProcessorParameter& param, int id,
                  const ParameterSpot& spot)
{
    const float before = param.getValue();
    recorder.take();
    bool sent = fakeMove (spot.centre.x, spot.centre.y);
    settle (kStepMs);
    sent = sent && fakeButton (true);
    settle (kStepMs);
    sent = sent && fakeButton (false);
    settle (kSettleMs);
    report.check (sent, "the X server takes a click on the switch of " + label (id));
    const float after = param.getValue();
    report.check ((before < 0.5f) == (after >= 0.5f), "the click flips " + label (id),
                  "from " + juce::String (before).toStdString() + " to " + juce::String (after).toStdString());
    checkGesture (report, recorder.take(), id, 1, "the click on the switch");
}

void dragKnob (CheckReport& report, EditRecorder& recorder, juce::AudioProcessorParameter& param, int id,
               const ParameterSpot& spot)
{
    // Half-way, so an upward drag has room to raise it.
    param.setValueNotifyingHost (0.5f);
    settle (kSettleMs);
    const float before = param.getValue();
    recorder.take();
    bool sent = fakeMove (spot.centre.x, spot.centre.y);
    settle (kStepMs);
    sent = sent && fakeButton (true);
    settle (kStepMs);
    for (int step = 1; step <= kDragSteps; ++step)
    {
        sent = sent && fakeMove (spot.centre.x, spot.centre.y - kDragStepPx * step);
        settle (kStepMs);
    }
    sent = sent && fakeButton (false);
    settle (kSettleMs);
    report.check (sent, "the X server takes a drag on the knob of " + label (id));
    const float after = param.getValue();
    report.check (after > before, "dragging upwards raises " + label (id),
                  "from " + juce::String (before).toStdString() + " to " + juce::String (after).toStdString());
    checkGesture (report, recorder.take(), id, 2, "the drag on the knob");
}
} // namespace

void checkEditsFromTheEditor (CheckReport& report, juce::AudioPluginInstance& instance)
{
    report.section ("edits from the editor's controls");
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
    report.note ("switch: " + label (*switchId) + " at " + spots.byId.at (*switchId).bounds.toString().toStdString()
                 + "; knob: " + label (*knobId) + " at " + spots.byId.at (*knobId).bounds.toString().toStdString());

    const ParametersById params (instance);
    auto* switchParam = params[*switchId];
    auto* knobParam = params[*knobId];
    if (!report.check (switchParam != nullptr && knobParam != nullptr, "JUCE lists both parameters"))
        return;
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (!report.check (editor != nullptr, "JUCE creates the editor"))
        return;
    {
        EditorWindow window (*editor);
        settle (kSettleMs);
        EditRecorder recorder (instance);
        clickSwitch (report, recorder, *switchParam, *switchId, spots.byId.at (*switchId));
        dragKnob (report, recorder, *knobParam, *knobId, spots.byId.at (*knobId));
        // The view leaves the host's window before that window goes.
        editor.reset();
    }
    settle (100);
}

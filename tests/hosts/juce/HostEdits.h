#pragma once

#include "CheckReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <string>
#include <vector>

// What a JUCE host hears of the edits made in the plug-in's editor, and the window it shows the
// editor in: the pieces the checks that work the editor with the X server's pointer and keyboard
// share.

// Long enough for the view to attach, draw and serve an idle tick (20 ms) on a slow machine.
constexpr int kSettleMs = 400;
// Between the steps of a gesture: the host's loop hands each X event to the view.
constexpr int kStepMs = 60;

// Lets the host's loop run for `ms` milliseconds: the view gets its X events and idle ticks.
void settle (int ms);

// With the X server's pointer: a click at the screen pixel `p`, the host's loop running between
// the steps. False when the X server refuses a step.
bool fakeClick (juce::Point<int> p);

// With the X server's pointer: presses at the screen pixel `from`, moves `steps` times by `stepPx`
// pixels down (up when negative), releases, letting the host's loop run between the steps. False
// when the X server refuses a step.
bool fakeDrag (juce::Point<int> from, int steps, int stepPx);

// The borderless top-level window a host puts the editor in, at the screen's origin.
class EditorWindow final : public juce::Component
{
public:
    explicit EditorWindow (juce::AudioProcessorEditor& editor);
    void childBoundsChanged (juce::Component* child) override;
    void paint (juce::Graphics& g) override;
    // Keys that reach the host's window (its shortcuts), in order.
    bool keyPressed (const juce::KeyPress& key) override;
    std::vector<juce::KeyPress> keysHeard;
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
    explicit EditRecorder (juce::AudioPluginInstance& instance);
    ~EditRecorder() override;
    EditRecorder (const EditRecorder&) = delete;
    EditRecorder& operator= (const EditRecorder&) = delete;

    std::vector<HostEdit> take();

private:
    void parameterValueChanged (int index, float value) override;
    void parameterGestureChanged (int index, bool starting) override;
    void add (int index, HostEdit::Kind kind, float value);

    juce::CriticalSection guard;
    std::map<int, int> idByIndex;
    std::vector<juce::AudioProcessorParameter*> listenedTo;
    std::vector<HostEdit> edits;
};

std::string describe (const std::vector<HostEdit>& edits);

// Checks that the edits are exactly one gesture on one parameter: begin, at least `minPerforms`
// value changes, end, every one from the host's main thread.
void checkGesture (CheckReport& report, const std::vector<HostEdit>& edits, int id, size_t minPerforms, const std::string& what);

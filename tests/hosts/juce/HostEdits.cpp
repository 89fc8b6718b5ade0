/*
 * Shared pieces of the editor checks. settle runs JUCE's message loop so injected X events and
 * idle ticks reach the view, and fakeClick and fakeDrag interleave FakeInput steps with those
 * settles. EditorWindow puts the editor on the desktop and records the keys that reach it.
 * EditRecorder listens to the hosted parameters and logs begin, perform and end events under a
 * lock. take() drains that log, and describe and checkGesture turn it into report lines.
 */
#include "HostEdits.h"

#include "FakeInput.h"

#include <utility>

void settle (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool fakeClick (juce::Point<int> p)
{
    bool sent = fakeMove (p.x, p.y);
    settle (kStepMs);
    // `sent &&` short-circuits, so after a refused step no further events are sent, but the
    // settles still run.
    sent = sent && fakeButton (true);
    settle (kStepMs);
    sent = sent && fakeButton (false);
    settle (kStepMs);
    return sent;
}

bool fakeDrag (juce::Point<int> from, int steps, int stepPx)
{
    bool sent = fakeMove (from.x, from.y);
    settle (kStepMs);
    sent = sent && fakeButton (true);
    settle (kStepMs);
    for (int step = 1; step <= steps; ++step)
    {
        // The pointer moves straight down from the press point, e.g. from y=100 with steps=4 and
        // stepPx=8 to 108, 116, 124 and 132.
        sent = sent && fakeMove (from.x, from.y + stepPx * step);
        settle (kStepMs);
    }
    sent = sent && fakeButton (false);
    // The longer wait after release lets the last value change and the gesture's end arrive before
    // the caller takes the recorded edits.
    settle (kSettleMs);
    return sent;
}

EditorWindow::EditorWindow (juce::AudioProcessorEditor& editor)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    addAndMakeVisible (editor);
    setBounds (0, 0, editor.getWidth(), editor.getHeight());
    // Zero style flags give a window with no title bar or border, at the bounds just set.
    addToDesktop (0);
    setVisible (true);
}

void EditorWindow::childBoundsChanged (juce::Component* child)
{
    // Keeps the window the size of the editor whenever the editor resizes itself.
    setSize (child->getWidth(), child->getHeight());
}

void EditorWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::magenta);
}

bool EditorWindow::keyPressed (const juce::KeyPress& key)
{
    keysHeard.push_back (key);
    // Records every key and consumes it, so tests can tell which keys escaped the editor.
    return true;
}

EditRecorder::EditRecorder (juce::AudioPluginInstance& instance)
{
    for (auto* param : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
        {
            // Listener callbacks report JUCE's parameter index, so this maps it to the parameter's
            // identifier read as an integer. Parameters that are not HostedAudioProcessorParameter
            // get no listener.
            idByIndex[param->getParameterIndex()] = hosted->getParameterID().getIntValue();
            param->addListener (this);
            listenedTo.push_back (param);
        }
}

EditRecorder::~EditRecorder()
{
    for (auto* param : listenedTo)
        param->removeListener (this);
}

std::vector<HostEdit> EditRecorder::take()
{
    const juce::ScopedLock lock (guard);
    // Hands back everything recorded so far and leaves an empty log; calling it and discarding the
    // result starts a fresh recording.
    return std::exchange (edits, {});
}

void EditRecorder::parameterValueChanged (int index, float value)
{
    add (index, HostEdit::Kind::perform, value);
}

void EditRecorder::parameterGestureChanged (int index, bool starting)
{
    add (index, starting ? HostEdit::Kind::begin : HostEdit::Kind::end, 0.f);
}

void EditRecorder::add (int index, HostEdit::Kind kind, float value)
{
    // Whether the callback runs on the message thread is read before taking the lock.
    const bool main = juce::MessageManager::getInstance()->isThisTheMessageThread();
    const juce::ScopedLock lock (guard);
    edits.push_back ({ idByIndex[index], kind, value, main });
}

std::string describe (const std::vector<HostEdit>& edits)
{
    std::string text;
    for (const auto& e : edits)
    {
        if (!text.empty())
            text += ", ";
        // e.g. "begin 16, perform 16=0.500, end 16".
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
    // The edits are framed only when begin comes first, end comes last and everything between them
    // is a value change: begin, perform, perform, end has size 4 and 2 performs. An extra begin or
    // end inside breaks the count.
    const bool framed = edits.size() >= 2 && edits.front().kind == HostEdit::Kind::begin
                        && edits.back().kind == HostEdit::Kind::end && performs == edits.size() - 2;
    // An empty log fails here even though onlyThisParameter stays true.
    report.check (onlyThisParameter && !edits.empty(), what + " reaches the host for its parameter alone", seen);
    report.check (framed && performs >= minPerforms,
                  what + " is one gesture: begin, " + (minPerforms > 1 ? "value changes" : "a value change") + ", end", seen);
    report.check (allOnMain, what + ": every edit arrives on the host's main thread", seen);
    report.note (what + ": " + seen);
}

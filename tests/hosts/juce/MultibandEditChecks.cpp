#include "MultibandEditChecks.h"

#include "FakeInput.h"
#include "HostEdits.h"
#include "ParameterSpots.h"
#include "ParametersById.h"
#include "Vst3Access.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Between two clicks of a quick series: close enough for a double click.
constexpr int kBetweenClicksMs = 150;

constexpr int kParamAB = 3;
constexpr int kMultiband = 14;
constexpr int kCrossover1 = 16;
constexpr int kBand2Level = 84;
constexpr int kActiveBand = 148;
constexpr int kBigView = 149;

// The spectrum shares the big view's rectangle (editor points, the pixels at 100 %); its plot
// spans 10 Hz to 20 kHz from left to right and -24 to +24 dB from bottom to top. It names no
// parameter under the pointer, so its handles are found by where they must be: band 2's level
// line at the middle band's 775 Hz, near the middle height for 0 dB.
constexpr int kSpectrumLeft = 300, kSpectrumTop = 86, kSpectrumRight = 844, kSpectrumBottom = 461;
constexpr double kDecadesShown = 3.30103;
constexpr double kMiddleBandHz = 775.0;

struct Screen
{
    juce::Point<int> origin; // the editor's top-left pixel on the screen

    juce::Point<int> at (juce::Point<int> p) const { return origin + p; }
};

std::string text (float value)
{
    return juce::String (value, 3).toStdString();
}

// Clicks a switch `clicks` times in quick succession: each click must flip it and reach the host.
void clickQuickly (CheckReport& report, EditRecorder& recorder, juce::AudioProcessorParameter& param, int id,
                   juce::Point<int> where, int clicks, const std::string& name)
{
    std::string values = text (param.getValue());
    int flips = 0;
    recorder.take();
    for (int i = 0; i < clicks; ++i)
    {
        const float before = param.getValue();
        fakeClick (where);
        settle (kBetweenClicksMs);
        flips += (before < 0.5f) != (param.getValue() < 0.5f) ? 1 : 0;
        values += " -> " + text (param.getValue());
    }
    settle (kSettleMs);
    report.check (flips == clicks, "each of " + std::to_string (clicks) + " quick clicks on " + name + " takes", values);
    const auto edits = recorder.take();
    int gestures = 0;
    for (const auto& e : edits)
        gestures += e.kind == HostEdit::Kind::begin && e.id == id ? 1 : 0;
    report.check (gestures == clicks, "the host hears each click on " + name + " as an edit of its own", describe (edits));
}

// The middle of the part of a spot's rectangle that holds item `index` of `count` laid out along
// its longer side.
juce::Point<int> itemOf (const ParameterSpot& spot, int index, int count)
{
    const auto& r = spot.bounds;
    if (r.getWidth() >= r.getHeight())
        return { r.getX() + (2 * index + 1) * r.getWidth() / (2 * count), r.getCentreY() };
    return { r.getCentreX(), r.getY() + (2 * index + 1) * r.getHeight() / (2 * count) };
}

// Presses along the middle band until a press lands on its level handle, which selects the band.
std::optional<juce::Point<int>> findBand2Handle (const Screen& screen, juce::AudioProcessorParameter& activeBand)
{
    const double fraction = (std::log10 (kMiddleBandHz) - 1.0) / kDecadesShown;
    const int x = kSpectrumLeft + static_cast<int> (fraction * (kSpectrumRight - kSpectrumLeft));
    const int middle = (kSpectrumTop + kSpectrumBottom) / 2;
    for (int step = 0; step <= 12; ++step)
    {
        const int y = middle + (step % 2 == 0 ? 1 : -1) * 6 * ((step + 1) / 2);
        fakeClick (screen.at ({ x, y }));
        settle (kStepMs);
        if (activeBand.getValue() > 0.25f && activeBand.getValue() < 0.75f)
            return juce::Point<int> { x, y };
    }
    return std::nullopt;
}

void dragBand2Level (CheckReport& report, EditRecorder& recorder, const Screen& screen, const ParametersById& params)
{
    auto* activeBand = params[kActiveBand];
    auto* level = params[kBand2Level];
    const auto handle = findBand2Handle (screen, *activeBand);
    if (!report.check (handle.has_value(), "a press on the spectrum's middle band level line selects band 2"))
        return;
    settle (kSettleMs);
    const float before = level->getValue();
    recorder.take();
    const bool sent = fakeDrag (screen.at (*handle), 4, 8);
    report.check (sent, "the X server takes a drag on the spectrum");
    report.check (level->getValue() < before, "dragging band 2's level handle down lowers its output volume",
                  "from " + text (before) + " to " + text (level->getValue()));
    checkGesture (report, recorder.take(), kBand2Level, 2, "the drag on the spectrum's handle");
}

// Double-clicks and waits until the entry holds the keyboard: a window manager hands a click on
// only after its own grab, at its own pace.
bool openEntry (juce::Point<int> where)
{
    const unsigned long focusBefore = focusedWindow();
    // Two clicks at a hand's pace, well within the double-click time.
    const bool sent = fakeClick (where) && fakeClick (where);
    for (int waited = 0; sent && waited < 3000 && focusedWindow() == focusBefore; waited += kStepMs)
        settle (kStepMs);
    settle (kStepMs);
    return sent;
}

bool clearEntry()
{
    bool sent = true;
    for (int i = 0; i < 16 && sent; ++i)
        sent = fakeKey ("BackSpace");
    return sent;
}

void typeIntoValueBox (CheckReport& report, EditRecorder& recorder, EditorWindow& window, const Screen& screen,
                       juce::AudioPluginInstance& instance, const ParameterSpot& spot)
{
    auto* crossover = ParametersById (instance)[kCrossover1];
    const auto controller = editControllerOf (instance);
    if (!report.check (crossover != nullptr && controller, "the host reaches the crossover's parameter"))
        return;
    const auto where = screen.at (spot.centre);
    // The host's shortcuts work while no entry is open, with the pointer over the editor too.
    window.grabKeyboardFocus();
    fakeMove (where.x, where.y);
    settle (kStepMs);
    window.keysHeard.clear();
    fakeKey ("space");
    settle (kSettleMs);
    report.check (!window.keysHeard.empty(), "with no entry open, Space typed over the editor reaches the host's window");
    const unsigned long focusBefore = focusedWindow();

    // Return commits what was typed.
    recorder.take();
    report.check (openEntry (where), "the X server takes a double click on the crossover's value box");
    const unsigned long focusWhileOpen = focusedWindow();
    report.check (focusWhileOpen != focusBefore, "the open entry takes the keyboard focus",
                  "focus before " + std::to_string (focusBefore) + ", while open " + std::to_string (focusWhileOpen));
    const bool typed = clearEntry() && fakeTyping ("1000") && fakeKey ("Return");
    settle (kSettleMs);
    report.check (typed, "the X server takes the keys typed into the entry");
    const double wanted = controller->plainParamToNormalized (kCrossover1, 1000.0);
    report.check (std::abs (crossover->getValue() - wanted) < 1e-4, "1000 typed and Return set the crossover to 1000 Hz",
                  "normalised " + text (crossover->getValue()) + ", wanted " + text (static_cast<float> (wanted)));
    checkGesture (report, recorder.take(), kCrossover1, 1, "the typed crossover");
    report.check (focusedWindow() != focusWhileOpen, "the editor gives the keyboard focus back when Return closes the entry");

    // Escape cancels, and a Space typed meanwhile stays in the entry.
    const float kept = crossover->getValue();
    window.keysHeard.clear();
    report.check (openEntry (where), "a second double click opens the entry again");
    const unsigned long focusWhileOpenAgain = focusedWindow();
    const bool cancelled = clearEntry() && fakeTyping ("2 5") && fakeKey ("space") && fakeKey ("Escape");
    settle (kSettleMs);
    report.check (cancelled, "the X server takes the keys typed before Escape");
    report.check (crossover->getValue() == kept, "Escape leaves the crossover as it was",
                  "from " + text (kept) + " to " + text (crossover->getValue()));
    report.check (recorder.take().empty(), "the cancelled entry tells the host nothing");
    report.check (window.keysHeard.empty(), "no key typed into the entry (Space among them) reaches the host's window",
                  std::to_string (window.keysHeard.size()) + " keys reached it");
    report.check (focusedWindow() != focusWhileOpenAgain,
                  "the editor gives the keyboard focus back when Escape closes the entry");
}
} // namespace

void checkMultibandEdits (CheckReport& report, juce::AudioPluginInstance& instance)
{
    report.section ("edits in multiband mode: quick clicks, the spectrum's handles, typed values");
    const ParametersById params (instance);
    auto* multiband = params[kMultiband];
    auto* ab = params[kParamAB];
    if (!report.check (multiband != nullptr && ab != nullptr && params[kBigView] != nullptr && params[kActiveBand] != nullptr
                           && params[kBand2Level] != nullptr,
                       "JUCE lists the multiband switch, A/B, the big view, the active band and band 2's level"))
        return;
    // Where the controls lie in single-band mode (the switches) and in multiband mode (the value
    // boxes), each from a scratch view of the editor opened before the host's own.
    const ParameterSpots singleBand = findParameterSpots (instance);
    multiband->setValueNotifyingHost (1.f);
    settle (kSettleMs);
    const ParameterSpots multi = findParameterSpots (instance);
    multiband->setValueNotifyingHost (0.f);
    settle (kSettleMs);
    if (!report.check (singleBand.byId.count (kMultiband) != 0 && singleBand.byId.count (kParamAB) != 0,
                       "the editor shows the multiband and A/B switches")
        || !report.check (multi.byId.count (kBigView) != 0 && multi.byId.count (kCrossover1) != 0,
                          "in multiband mode the editor shows the big view's buttons and the crossover's value box"))
        return;

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (!report.check (editor != nullptr, "JUCE creates the editor"))
        return;
    {
        EditorWindow window (*editor);
        settle (kSettleMs);
        const Screen screen { editor->getScreenPosition() };
        report.note ("editor at " + screen.origin.toString().toStdString() + " on the screen");
        EditRecorder recorder (instance);

        clickQuickly (report, recorder, *ab, kParamAB, screen.at (singleBand.byId.at (kParamAB).centre), 4, "A/B");
        clickQuickly (report, recorder, *multiband, kMultiband, screen.at (singleBand.byId.at (kMultiband).centre), 3,
                      "MULTIBAND");
        if (report.check (multiband->getValue() >= 0.5f, "three clicks leave the plug-in in multiband mode"))
        {
            // The big view's second button shows the spectrum.
            fakeClick (screen.at (itemOf (multi.byId.at (kBigView), 1, 3)));
            settle (kSettleMs);
            if (report.check (std::abs (params[kBigView]->getValue() - 0.5f) < 0.01f,
                              "a click on the big view's second button shows the spectrum"))
                dragBand2Level (report, recorder, screen, params);
            typeIntoValueBox (report, recorder, window, screen, instance, multi.byId.at (kCrossover1));
        }
        // The view leaves the host's window before that window goes.
        editor.reset();
    }
    settle (100);
}

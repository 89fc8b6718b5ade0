#include "EditorChecks.h"

#include "FakePointer.h"
#include "ScreenGrab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
constexpr int kEditorWidth = 960;
constexpr int kEditorHeight = 720;
// Long enough for the view to attach, draw and serve an idle tick (20 ms) on a slow machine.
constexpr int kSettleMs = 400;

// A borderless top-level window at the screen's origin (a bare X server has no window manager
// to move it), always the size of the editor it carries.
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

void settle (int ms = kSettleMs)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

std::string describe (const Rgb& c)
{
    char text[48];
    std::snprintf (text, sizeof text, "(%d, %d, %d)", c.r, c.g, c.b);
    return text;
}

bool near (const Rgb& actual, const Rgb& expected, int tolerance)
{
    return std::abs (actual.r - expected.r) <= tolerance && std::abs (actual.g - expected.g) <= tolerance
        && std::abs (actual.b - expected.b) <= tolerance;
}

// The body's vertical gradient: background + 25 at y = 0 down to the background (20, 22, 24)
// at y = 680 and below, in editor points.
Rgb bodyAt (float y)
{
    const float t = std::clamp (y / 680.f, 0.f, 1.f);
    const int lift = static_cast<int> (std::lround (25.f * (1.f - t)));
    return { 20 + lift, 22 + lift, 24 + lift };
}

void checkFrame (CheckReport& report, const ScreenGrab& shot, float scale, const std::string& when)
{
    const auto pixelAt = [&] (float x, float y) {
        return shot.at (static_cast<int> (x * scale), static_cast<int> (y * scale));
    };
    const auto expectAt = [&] (float x, float y, Rgb expected, const std::string& what) {
        const Rgb actual = pixelAt (x, y);
        report.check (near (actual, expected, 3), when + ": " + what,
                      "at (" + std::to_string (static_cast<int> (x)) + ", " + std::to_string (static_cast<int> (y))
                          + ") pt: " + describe (actual) + ", expected " + describe (expected));
    };
    expectAt (480, 10, { 40, 42, 44 }, "header strip colour at the top");
    expectAt (20, 30, { 34, 36, 38 }, "header colour below the strip");
    expectAt (940, 30, { 34, 36, 38 }, "header colour at the right end");
    expectAt (480, 41, bodyAt (41), "body gradient just below the header");
    expectAt (480, 360, bodyAt (360), "body gradient in the middle");
    expectAt (10, 700, bodyAt (700), "body at the bottom left");

    // The resizer's picture: light diagonal strokes in the bottom-right 16-point square, drawn
    // one point right of and below it; just outside that square the body shows.
    int brightest = 0;
    for (float y = 705.f; y < 720.f; y += 1.f / scale)
        for (float x = 945.f; x < 960.f; x += 1.f / scale)
            brightest = std::max (brightest, pixelAt (x, y).r);
    report.check (brightest >= 70, when + ": the corner resizer is drawn in the bottom-right corner",
                  "brightest red in the corner " + std::to_string (brightest));
    expectAt (930, 712, bodyAt (712), "body left of the resizer");
}

int pixels (int points, float scale)
{
    return static_cast<int> (std::lround (static_cast<float> (points) * scale));
}

struct OpenEditor
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<EditorWindow> window;

    void close()
    {
        // The view leaves the host's window before that window goes.
        editor.reset();
        window.reset();
        settle (100);
    }
};

OpenEditor open (CheckReport& report, juce::AudioPluginInstance& instance, const std::string& when)
{
    OpenEditor opened;
    opened.editor.reset (instance.createEditorIfNeeded());
    if (!report.check (opened.editor != nullptr, when + ": JUCE creates the editor"))
        return opened;
    opened.window = std::make_unique<EditorWindow> (*opened.editor);
    settle();
    return opened;
}

// Checks size and frame at a known scale; with scale 0 it only expects the 4:3 shape of some
// scale above 1 and returns the scale found (0 on failure).
float checkOpened (CheckReport& report, const OpenEditor& opened, float scale, const std::string& when,
                   const std::string& shotPath)
{
    if (opened.editor == nullptr)
        return 0.f;
    const int w = opened.editor->getWidth(), h = opened.editor->getHeight();
    bool sized = false;
    if (scale > 0.f)
    {
        sized = report.check (w == pixels (kEditorWidth, scale) && h == pixels (kEditorHeight, scale),
                              when + ": the editor is " + std::to_string (pixels (kEditorWidth, scale)) + " x "
                                  + std::to_string (pixels (kEditorHeight, scale)),
                              "it is " + std::to_string (w) + " x " + std::to_string (h));
    }
    else
    {
        scale = static_cast<float> (w) / kEditorWidth;
        sized = report.check (w > kEditorWidth && std::abs (h - pixels (kEditorHeight, scale)) <= 1,
                              when + ": the editor grew and kept its 4:3 shape",
                              "it is " + std::to_string (w) + " x " + std::to_string (h));
    }
    if (!sized)
        return 0.f;
    const ScreenGrab shot = ScreenGrab::capture (w, h);
    if (!shotPath.empty())
        shot.writePPM (shotPath);
    if (report.check (!shot.empty() && shot.width() == w && shot.height() == h, when + ": the screen holds the whole editor",
                      "read " + std::to_string (shot.width()) + " x " + std::to_string (shot.height())))
        checkFrame (report, shot, scale, when);
    return scale;
}

// The middle of the resizer's square at the bottom-right corner, in screen pixels.
int resizerX (float scale) { return pixels (952, scale); }
int resizerY (float scale) { return pixels (712, scale); }
} // namespace

void checkEditor (CheckReport& report, juce::AudioPluginInstance& instance, const std::string& shotDir)
{
    report.section ("editor in a window");
    if (!report.check (std::getenv ("DISPLAY") != nullptr, "an X display to open the editor on",
                       "DISPLAY is not set; scripts/host-tests starts Xvfb"))
        return;
    if (!report.check (instance.hasEditor(), "the plug-in says it has an editor"))
        return;
    const auto shot = [&] (const std::string& name) { return shotDir.empty() ? std::string() : shotDir + "/" + name + ".ppm"; };

    {
        OpenEditor first = open (report, instance, "first opening");
        checkOpened (report, first, 1.f, "first opening", shot ("editor-first"));
        first.close();
    }
    {
        OpenEditor again = open (report, instance, "reopening");
        checkOpened (report, again, 1.f, "reopening", shot ("editor-reopened"));
        // A double click on the corner resizer switches the GUI scale from 100 % to 125 %; the
        // editor grows at the plug-in's next idle tick.
        report.check (fakeDoubleClick (resizerX (1.f), resizerY (1.f)), "the X server takes a fake double click");
        settle();
        checkOpened (report, again, 1.25f, "double click on the resizer", shot ("editor-toggled"));
        again.close();
    }
    {
        OpenEditor remembered = open (report, instance, "reopening after the double click");
        checkOpened (report, remembered, 1.25f, "reopening at the remembered scale", shot ("editor-remembered"));
        // Dragging the corner outwards rescales the editor by what the drag covered.
        bool dragged = fakeMove (resizerX (1.25f), resizerY (1.25f));
        settle (50);
        dragged = dragged && fakeButton (true);
        settle (50);
        for (int step = 1; step <= 4; ++step)
        {
            dragged = dragged && fakeMove (resizerX (1.25f) + 100 * step, resizerY (1.25f) + 75 * step);
            settle (50);
        }
        dragged = dragged && fakeButton (false);
        report.check (dragged, "the X server takes a fake drag");
        settle();
        const float draggedScale = checkOpened (report, remembered, 0.f, "resizer dragged outwards", shot ("editor-dragged"));
        report.check (draggedScale > 1.25f, "the drag made the editor larger than 125 %");
        // From any scale but 100 % the double click goes back to 100 %.
        if (draggedScale > 0.f)
        {
            fakeDoubleClick (resizerX (draggedScale), resizerY (draggedScale));
            settle();
            checkOpened (report, remembered, 1.f, "double click after the drag", shot ("editor-toggled-back"));
        }
        remembered.close();
    }
}

/*
 * Opens the editor three times in a row and checks its size and drawn frame after each opening and
 * after each resize. open creates the editor and puts it in a host window. checkOpened compares
 * the size with the expected scale, or with scale 0 derives the scale from the width, then grabs
 * the screen and runs the frame inspection. OpenEditor::close tears both down in order. The scale
 * set by the double click must survive closing and reopening, so the three blocks in checkEditor
 * have to run in sequence on the same instance.
 */
#include "EditorChecks.h"

#include "EditorFrame.h"
#include "FakeInput.h"
#include "HostEdits.h"
#include "ScreenGrab.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
void checkFrame (CheckReport& report, const ScreenGrab& shot, float scale, const std::string& when)
{
    for (const FrameFinding& finding : inspectEditorFrame (shot, scale))
        report.check (finding.ok, when + ": " + finding.what, finding.detail);
}

// Rounds points times scale to whole pixels, e.g. 952 at 1.25 gives 1190 and 712 gives 890.
int pixels (int points, float scale)
{
    return static_cast<int> (std::lround (static_cast<float> (points) * scale));
}

// An editor and the window that shows it; both stay null when JUCE fails to create the editor.
struct OpenEditor
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<EditorWindow> window;

    void close()
    {
        // The view leaves the host's window before that window goes.
        editor.reset();
        window.reset();
        // Gives the window system time to finish the close before the next opening.
        settle (100);
    }
};

// On failure it returns with no editor, and checkOpened then returns 0 without checking anything.
OpenEditor open (CheckReport& report, juce::AudioPluginInstance& instance, const std::string& when)
{
    OpenEditor opened;
    opened.editor.reset (instance.createEditorIfNeeded());
    if (!report.check (opened.editor != nullptr, when + ": JUCE creates the editor"))
        return opened;
    opened.window = std::make_unique<EditorWindow> (*opened.editor);
    settle (kSettleMs);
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
    // At a known scale both sides must match exactly, after the same rounding pixels() uses.
    if (scale > 0.f)
    {
        sized = report.check (w == pixels (kEditorWidthPt, scale) && h == pixels (kEditorHeightPt, scale),
                              when + ": the editor is " + std::to_string (pixels (kEditorWidthPt, scale)) + " x "
                                  + std::to_string (pixels (kEditorHeightPt, scale)),
                              "it is " + std::to_string (w) + " x " + std::to_string (h));
    }
    else
    {
        // Otherwise the scale is taken from the width, and the height must agree within one pixel,
        // e.g. a width of 1.5 times the points needs a height of lround(kEditorHeightPt × 1.5) ±
        // 1.
        scale = static_cast<float> (w) / kEditorWidthPt;
        sized = report.check (w > kEditorWidthPt && std::abs (h - pixels (kEditorHeightPt, scale)) <= 1,
                              when + ": the editor grew and kept its 4:3 shape",
                              "it is " + std::to_string (w) + " x " + std::to_string (h));
    }
    // A wrong size skips the screen grab and the frame checks and returns 0, which callers treat
    // as no usable scale.
    if (!sized)
        return 0.f;
    // Grabs the w × h block at the screen's top-left corner; the check below fails unless the grab
    // comes back whole at exactly that size.
    const ScreenGrab shot = ScreenGrab::capture (0, 0, w, h);
    // The picture is written before the checks, so it is kept even when they fail.
    if (!shotPath.empty())
        shot.writePPM (shotPath);
    if (report.check (!shot.empty() && shot.width() == w && shot.height() == h, when + ": the screen holds the whole editor",
                      "read " + std::to_string (shot.width()) + " x " + std::to_string (shot.height())))
        checkFrame (report, shot, scale, when);
    return scale;
}

// The middle of the resizer's square at the bottom-right corner, in screen pixels.
int resizerX (float scale)
{
    return pixels (952, scale);
}
int resizerY (float scale)
{
    return pixels (712, scale);
}
} // namespace

void checkEditor (CheckReport& report, juce::AudioPluginInstance& instance, const std::string& shotDir)
{
    report.section ("editor in a window");
    // Without an X display no window can open, so the whole section stops.
    if (!report.check (std::getenv ("DISPLAY") != nullptr, "an X display to open the editor on",
                       "DISPLAY is not set; scripts/host-tests starts Xvfb"))
        return;
    if (!report.check (instance.hasEditor(), "the plug-in says it has an editor"))
        return;
    // Builds the picture path for each opening, or an empty path when shotDir is empty, which
    // tells checkOpened to write nothing.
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
        settle (kSettleMs);
        checkOpened (report, again, 1.25f, "double click on the resizer", shot ("editor-toggled"));
        again.close();
    }
    {
        OpenEditor remembered = open (report, instance, "reopening after the double click");
        // The editor must open at 125 % with no input, so the scale set by the double click has to
        // outlive the closed editor.
        checkOpened (report, remembered, 1.25f, "reopening at the remembered scale", shot ("editor-remembered"));
        // Dragging the corner outwards rescales the editor by what the drag covered.
        bool dragged = fakeMove (resizerX (1.25f), resizerY (1.25f));
        settle (50);
        dragged = dragged && fakeButton (true);
        settle (50);
        // Four moves of 100 × 75 pixels each, 400 × 300 in all, a 4:3 direction; from the 125 %
        // corner at 1190, 890 the release point is 1590, 1190.
        for (int step = 1; step <= 4; ++step)
        {
            dragged = dragged && fakeMove (resizerX (1.25f) + 100 * step, resizerY (1.25f) + 75 * step);
            settle (50);
        }
        dragged = dragged && fakeButton (false);
        report.check (dragged, "the X server takes a fake drag");
        settle (kSettleMs);
        // Scale 0 is passed because the exact size is not known beforehand, so only growth and the
        // 4:3 shape are checked, and the scale found is returned.
        const float draggedScale = checkOpened (report, remembered, 0.f, "resizer dragged outwards", shot ("editor-dragged"));
        report.check (draggedScale > 1.25f, "the drag made the editor larger than 125 %");
        // From any scale but 100 % the double click goes back to 100 %.
        if (draggedScale > 0.f)
        {
            fakeDoubleClick (resizerX (draggedScale), resizerY (draggedScale));
            settle (kSettleMs);
            checkOpened (report, remembered, 1.f, "double click after the drag", shot ("editor-toggled-back"));
        }
        remembered.close();
    }
}

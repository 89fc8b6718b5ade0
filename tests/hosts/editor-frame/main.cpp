// Waits for a host's window showing Ferrolith's editor on the X display in $DISPLAY and checks
// the editor's frame pixels at 100 %, the scale a fresh session opens it at. A host draws its
// windows in its own time, so the frame is read again until it holds or the time is up; the
// report then gives what the screen showed last. Pictures: PREFIX-editor.ppm (the editor) and
// PREFIX-screen.ppm (the whole screen, which shows any dialog that stood in the way).
// Usage: ferrolith-editor-frame TITLE-PART SECONDS PICTURE-PREFIX [HOST-PID] [STEP...]
// With HOST-PID the wait ends as soon as that process does. Once the frame holds, each STEP is
// done with the X server's pointer and keyboard, as a person would, at editor points X,Y (pixels
// at the editor's present scale): "click:X,Y,N" clicks N times in quick succession; "move:X,Y"
// moves the pointer there; "drag:X,Y,X2,Y2,MS" presses at X,Y, drags to X2,Y2 (points at the
// scale the drag began at) within MS milliseconds and releases there, then finds the editor at
// its new size; "find" finds the editor at its present size (after a rescale by other means);
// "key:NAME" presses a key or a chord of them ("Control_L+s"), "key:NAME*N" N times; "type:TEXT"
// types digits, '.', '-' and blanks; "wait:MS" waits; "shot:NAME" writes a picture of the screen
// to PREFIX-NAME.ppm. Steps that check the screen: "whole" (the host's window shows all of the
// editor, drawn at the scale of its window), "changes:X,Y,W,H,MS" (something is drawn in that box
// within MS milliseconds: a tooltip comes up) and "light:X,Y,W,H" (the box is mostly light: an
// open menu shows there, no tooltip). Steps for a chooser: "started:FILE" waits for FILE to name a
// running process (a chooser program of the test's own writes its process id there); "close"
// closes the host's window as its close button would and waits for the editor to go;
// "ended:FILE" waits for the process named in FILE to end.
#include "CheckReport.h"
#include "EditorFrame.h"
#include "FakeInput.h"
#include "HostWindowSearch.h"
#include "ScreenGrab.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string joined (const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? "none" : text;
}

bool processEnded (long pid)
{
    return pid > 0 && kill (static_cast<pid_t> (pid), 0) != 0 && errno == ESRCH;
}

long processIdIn (const std::string& file)
{
    long pid = 0;
    if (std::FILE* f = std::fopen (file.c_str(), "r"))
    {
        if (std::fscanf (f, "%ld", &pid) != 1)
            pid = 0;
        std::fclose (f);
    }
    return pid;
}

// Asks again every 100 ms until `done` holds or `seconds` have passed.
template <typename Done>
bool waitFor (int seconds, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return true;
}

void pause (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

// Where the editor is on the screen and at which scale: a drag on its corner changes both.
struct ShownEditor
{
    std::string titlePart;
    std::string picturePrefix;
    ScreenRect rect;
    unsigned long window = 0;
    float scale = 1.f;

    int x (float points) const { return rect.x + static_cast<int> (std::lround (points * scale)); }
    int y (float points) const { return rect.y + static_cast<int> (std::lround (points * scale)); }
    ScreenGrab grab (float left, float top, float width, float height) const
    {
        return ScreenGrab::capture (x (left), y (top), static_cast<int> (std::lround (width * scale)),
                                    static_cast<int> (std::lround (height * scale)));
    }
};

bool samePixels (const ScreenGrab& a, const ScreenGrab& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            const Rgb p = a.at (x, y), q = b.at (x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b)
                return false;
        }
    return true;
}

// The share of pixels darker than a menu's light panel: a tooltip's dark box over a menu, or the
// editor's body where no menu is, raises it far above what a menu's text gives.
double darkShare (const ScreenGrab& shot)
{
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
        {
            const Rgb c = shot.at (x, y);
            dark += std::max ({ c.r, c.g, c.b }) < 100 ? 1 : 0;
        }
    return shot.empty() ? 1.0 : static_cast<double> (dark) / (shot.width() * shot.height());
}

// After a drag on the corner the host takes its time to follow, and the editor to settle with
// a host that does not (it asks again for a second and more): the editor is looked for until it
// keeps one size for three seconds.
bool findAfterResize (ShownEditor& editor)
{
    constexpr int kSteadyReadings = 12;
    std::optional<ScreenRect> last;
    int steady = 0;
    for (int attempt = 0; attempt < 80; ++attempt)
    {
        const HostWindowSearch search = searchScaledEditor (editor.titlePart, kEditorWidthPt);
        const bool same = search.editor && last && search.editor->width == last->width && search.editor->x == last->x
                          && search.editor->y == last->y;
        steady = same ? steady + 1 : 0;
        if (steady >= kSteadyReadings)
        {
            editor.rect = *search.editor;
            editor.window = search.editorWindow;
            editor.scale = static_cast<float> (editor.rect.width) / kEditorWidthPt;
            return true;
        }
        last = search.editor;
        pause (250);
    }
    return false;
}

struct StepResult
{
    bool ok = false;
    std::string detail;
};

// One step (see the usage above); not ok when it is malformed, the X server refuses it, or what
// it expects is not on the screen.
StepResult driveStep (const std::string& step, ShownEditor& editor)
{
    if (step.rfind ("started:", 0) == 0)
        return { waitFor (20,
                          [&] {
                              const long pid = processIdIn (step.substr (8));
                              return pid > 0 && !processEnded (pid);
                          }),
                 {} };
    if (step.rfind ("ended:", 0) == 0)
    {
        const long pid = processIdIn (step.substr (6));
        return { pid > 0 && waitFor (10, [&] { return processEnded (pid); }), {} };
    }
    if (step == "close")
        return { closeHostWindow (editor.titlePart)
                     && waitFor (10,
                                 [&] { return !searchHostWindow (editor.titlePart, kEditorWidthPt, kEditorHeightPt).editor; }),
                 {} };
    // Between the clicks of a series: closer than a double click, as quick hands click.
    constexpr int kBetweenClicksMs = 150;
    constexpr int kStepMs = 60;
    if (step.rfind ("key:", 0) == 0)
    {
        // "key:NAME*N" presses it N times.
        std::string name = step.substr (4);
        int times = 1;
        if (const size_t star = name.find ('*'); star != std::string::npos)
        {
            times = std::atoi (name.c_str() + star + 1);
            name.resize (star);
        }
        bool sent = times >= 1;
        for (int i = 0; i < times && sent; ++i)
            sent = fakeKey (name.c_str());
        pause (500);
        return { sent, {} };
    }
    if (step.rfind ("type:", 0) == 0)
    {
        const bool sent = fakeTyping (step.substr (5));
        pause (300);
        return { sent, {} };
    }
    float x = 0, y = 0, x2 = 0, y2 = 0;
    int count = 0;
    if (std::sscanf (step.c_str(), "wait:%d", &count) == 1)
    {
        pause (count);
        return { count > 0, {} };
    }
    if (std::sscanf (step.c_str(), "move:%f,%f", &x, &y) == 2)
    {
        const bool sent = fakeMove (editor.x (x), editor.y (y));
        pause (kStepMs);
        return { sent, {} };
    }
    if (std::sscanf (step.c_str(), "changes:%f,%f,%f,%f,%d", &x, &y, &x2, &y2, &count) == 5)
    {
        const ScreenGrab before = editor.grab (x, y, x2, y2);
        pause (count);
        const ScreenGrab after = editor.grab (x, y, x2, y2);
        const bool drawn = !before.empty() && !samePixels (before, after);
        return { drawn, drawn ? "" : "nothing was drawn there" };
    }
    if (std::sscanf (step.c_str(), "light:%f,%f,%f,%f", &x, &y, &x2, &y2) == 4)
    {
        const double share = darkShare (editor.grab (x, y, x2, y2));
        return { share < 0.4, std::to_string (static_cast<int> (share * 100.0)) + " % of it dark" };
    }
    if (std::sscanf (step.c_str(), "drag:%f,%f,%f,%f,%d", &x, &y, &x2, &y2, &count) == 5)
    {
        // As a quick hand drags: a press, twenty moves in `count` ms, the release where the last
        // move ended, wherever the window has got to by then.
        constexpr int kMoves = 20;
        const int fromX = editor.x (x), fromY = editor.y (y), toX = editor.x (x2), toY = editor.y (y2);
        bool sent = fakeMove (fromX, fromY);
        pause (kStepMs);
        sent = sent && fakeButton (true);
        for (int i = 1; i <= kMoves && sent; ++i)
        {
            pause (count / kMoves);
            sent = fakeMove (fromX + (toX - fromX) * i / kMoves, fromY + (toY - fromY) * i / kMoves);
        }
        sent = sent && fakeButton (false);
        if (!sent)
            return { false, "the X server refused the drag" };
        const bool found = findAfterResize (editor);
        return { found,
                 found ? "the editor is now " + std::to_string (editor.rect.width) + " x " + std::to_string (editor.rect.height)
                       : "no editor window of a steady 4:3 size after the drag" };
    }
    if (step.rfind ("shot:", 0) == 0)
    {
        // A picture of the screen as it is now, for a person to look at.
        const bool written = ScreenGrab::captureScreen().writePPM (editor.picturePrefix + "-" + step.substr (5) + ".ppm");
        return { written, {} };
    }
    if (step == "find")
    {
        // The editor takes a new scale at the plug-in's next idle tick.
        pause (500);
        const bool found = findAfterResize (editor);
        return { found, found
                            ? "the editor is " + std::to_string (editor.rect.width) + " x " + std::to_string (editor.rect.height)
                            : "no editor window of a steady 4:3 size" };
    }
    if (step == "whole")
    {
        // The host's window follows the editor's size, and the editor draws at the scale of its
        // window: all of the frame shows, its corner resizer in the corner.
        const ScreenRect shown = shownPart (editor.rect, editor.window);
        const std::string sizes = "editor " + std::to_string (editor.rect.width) + " x " + std::to_string (editor.rect.height)
                                  + ", shown " + std::to_string (shown.width) + " x " + std::to_string (shown.height);
        if (shown.x != editor.rect.x || shown.y != editor.rect.y || shown.width != editor.rect.width
            || shown.height != editor.rect.height)
            return { false, sizes };
        const ScreenGrab shot = ScreenGrab::capture (editor.rect.x, editor.rect.y, editor.rect.width, editor.rect.height);
        for (const FrameFinding& finding : inspectEditorFrame (shot, editor.scale))
            if (!finding.ok)
                return { false, sizes + "; " + finding.what + ": " + finding.detail };
        return { true, sizes };
    }
    if (std::sscanf (step.c_str(), "click:%f,%f,%d", &x, &y, &count) != 3 || count < 1)
        return { false, "unknown step" };
    bool sent = fakeMove (editor.x (x), editor.y (y));
    pause (kStepMs);
    for (int i = 0; i < count && sent; ++i)
    {
        sent = fakeButton (true);
        pause (kStepMs);
        sent = sent && fakeButton (false);
        pause (kBetweenClicksMs);
    }
    pause (500);
    return { sent, {} };
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: %s TITLE-PART SECONDS PICTURE-PREFIX [HOST-PID] [STEP...]\n", argv[0]);
        return 2;
    }
    const std::string titlePart = argv[1];
    const int seconds = std::atoi (argv[2]);
    const std::string prefix = argv[3];
    const long hostPid = argc >= 5 ? std::atol (argv[4]) : 0;
    const std::vector<std::string> steps (argv + std::min (argc, 5), argv + argc);
    if (seconds <= 0 || titlePart.empty())
    {
        std::fprintf (stderr, "TITLE-PART must not be empty and SECONDS must be above 0\n");
        return 2;
    }

    tolerateXErrors();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (seconds);
    HostWindowSearch search;
    ScreenGrab shot;
    std::vector<FrameFinding> findings;
    bool hostEnded = false;
    for (;;)
    {
        search = searchHostWindow (titlePart, kEditorWidthPt, kEditorHeightPt);
        if (search.editor)
        {
            const ScreenRect& r = *search.editor;
            shot = ScreenGrab::capture (r.x, r.y, r.width, r.height);
            findings = inspectEditorFrame (shot, 1.f);
            if (shot.width() == r.width && shot.height() == r.height && allHold (findings))
                break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        if (processEnded (hostPid))
        {
            hostEnded = true;
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    }
    ScreenGrab::captureScreen().writePPM (prefix + "-screen.ppm");
    if (!shot.empty())
        shot.writePPM (prefix + "-editor.ppm");

    CheckReport report;
    report.section ("Ferrolith's editor in the window \"" + titlePart + "...\"");
    const bool shown =
        report.check (search.displayOpen, "the X display in $DISPLAY opens")
        && report.check (search.hostWindowShown, "the host shows a window titled \"" + titlePart + "...\"",
                         (hostEnded ? "the host ended first; " : "none within " + std::to_string (seconds) + " s; ")
                             + "windows on the screen: " + joined (search.titles))
        && report.check (search.editor.has_value(),
                         "that window holds the editor's own " + std::to_string (kEditorWidthPt) + " x "
                             + std::to_string (kEditorHeightPt) + " window",
                         "windows inside it: " + joined (search.sizesInside));
    if (shown
        && report.check (shot.width() == kEditorWidthPt && shot.height() == kEditorHeightPt, "the screen holds the whole editor",
                         "read " + std::to_string (shot.width()) + " x " + std::to_string (shot.height())))
    {
        report.note ("editor at (" + std::to_string (search.editor->x) + ", " + std::to_string (search.editor->y)
                     + ") on the screen");
        for (const FrameFinding& finding : findings)
            report.check (finding.ok, finding.what, finding.detail);
        if (!steps.empty())
            report.section ("worked with the X server's pointer and keyboard");
        ShownEditor editor { titlePart, prefix, *search.editor, search.editorWindow, 1.f };
        for (const std::string& step : steps)
        {
            const StepResult result = driveStep (step, editor);
            if (!report.check (result.ok, step, result.detail))
                break;
            if (!result.detail.empty())
                report.note (step + ": " + result.detail);
        }
    }
    report.printSummary();
    return report.failedCount() == 0 ? 0 : 1;
}

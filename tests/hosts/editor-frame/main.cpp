// Waits for a host's window showing Ferrolith's editor on the X display in $DISPLAY and checks
// the editor's frame pixels at 100 %, the scale a fresh session opens it at. A host draws its
// windows in its own time, so the frame is read again until it holds or the time is up; the
// report then gives what the screen showed last. Pictures: PREFIX-editor.ppm (the editor) and
// PREFIX-screen.ppm (the whole screen, which shows any dialog that stood in the way).
// Usage: ferrolith-editor-frame TITLE-PART SECONDS PICTURE-PREFIX [HOST-PID] [STEP...]
// With HOST-PID the wait ends as soon as that process does. Once the frame holds, each STEP is
// done with the X server's pointer and keyboard, as a person would: "click:X,Y,N" clicks N times
// in quick succession at the editor's pixel X,Y; "key:NAME" presses a key or a chord of them
// ("Control_L+s"), "key:NAME*N" N times; "type:TEXT" types digits, '.', '-' and blanks;
// "wait:MS" lets the host run on for MS milliseconds; "started:FILE" waits for FILE to name a running process (a chooser program of the test's own
// writes its process id there); "close" closes the host's window as its close button would and
// waits for the editor to go; "ended:FILE" waits for the process named in FILE to end.
#include "CheckReport.h"
#include "EditorFrame.h"
#include "FakeInput.h"
#include "HostWindowSearch.h"
#include "ScreenGrab.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// One step of "click:X,Y,N" or "key:NAME"; false when it is malformed or the X server refuses it.
bool driveStep (const std::string& step, const ScreenRect& editor, const std::string& titlePart)
{
    if (step.rfind ("started:", 0) == 0)
        return waitFor (20, [&] {
            const long pid = processIdIn (step.substr (8));
            return pid > 0 && !processEnded (pid);
        });
    if (step.rfind ("ended:", 0) == 0)
    {
        const long pid = processIdIn (step.substr (6));
        return pid > 0 && waitFor (10, [&] { return processEnded (pid); });
    }
    if (step.rfind ("wait:", 0) == 0)
    {
        pause (std::atoi (step.c_str() + 5));
        return true;
    }
    if (step == "close")
        return closeHostWindow (titlePart)
               && waitFor (10, [&] { return !searchHostWindow (titlePart, kEditorWidthPt, kEditorHeightPt).editor; });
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
        return sent;
    }
    if (step.rfind ("type:", 0) == 0)
    {
        const bool sent = fakeTyping (step.substr (5));
        pause (300);
        return sent;
    }
    int x = 0, y = 0, count = 0;
    if (std::sscanf (step.c_str(), "click:%d,%d,%d", &x, &y, &count) != 3 || count < 1)
        return false;
    bool sent = fakeMove (editor.x + x, editor.y + y);
    pause (kStepMs);
    for (int i = 0; i < count && sent; ++i)
    {
        sent = fakeButton (true);
        pause (kStepMs);
        sent = sent && fakeButton (false);
        pause (kBetweenClicksMs);
    }
    pause (500);
    return sent;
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
        for (const std::string& step : steps)
            if (!report.check (driveStep (step, *search.editor, titlePart), step))
                break;
    }
    report.printSummary();
    return report.failedCount() == 0 ? 0 : 1;
}

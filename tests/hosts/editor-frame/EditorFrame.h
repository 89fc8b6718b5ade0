#pragma once

#include "ScreenGrab.h"

#include <string>
#include <vector>

// What any host's window must show of Ferrolith's editor, whatever opened it: the header strip
// and header, the body's gradient and the corner resizer, at the editor's GUI scale.
constexpr int kEditorWidthPt = 960;
constexpr int kEditorHeightPt = 720;

struct FrameFinding
{
    bool ok = false;
    std::string what;
    std::string detail;
};

// Compares the pixels of `shot`, whose top-left pixel is the editor's top-left corner, with the
// frame the editor draws at `scale`; one finding per expectation.
std::vector<FrameFinding> inspectEditorFrame (const ScreenGrab& shot, float scale);

bool allHold (const std::vector<FrameFinding>& findings);

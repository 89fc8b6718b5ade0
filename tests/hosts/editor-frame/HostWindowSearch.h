#pragma once

#include <optional>
#include <string>
#include <vector>

// Finds a plug-in's editor inside a host's window on the X display in $DISPLAY, by the X
// window tree alone: the host's window by (part of) its title, the editor as the most deeply
// nested viewable window of the editor's size inside it. No window manager is needed, and one
// that wraps windows in frames of its own changes nothing.
struct ScreenRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

struct HostWindowSearch
{
    bool displayOpen = false;
    bool hostWindowShown = false;
    std::optional<ScreenRect> editor;
    unsigned long editorWindow = 0;
    // For a report of what the screen held instead: the titles of all named windows, and the
    // sizes of the windows inside the host's window.
    std::vector<std::string> titles;
    std::vector<std::string> sizesInside;
};

HostWindowSearch searchHostWindow (const std::string& titlePart, int editorWidth, int editorHeight);

// The editor at whatever scale it has now: the most deeply nested viewable window inside the
// host's window with the editor's 4:3 shape, at least `minWidth` wide.
HostWindowSearch searchScaledEditor (const std::string& titlePart, int minWidth);

// The part of the editor's window that its ancestors leave showing, in screen pixels: all of it
// unless the host's window did not follow the editor's size.
ScreenRect shownPart (const ScreenRect& editor, unsigned long editorWindow);

// Asks the host's window (found by title as above) to close, as its title bar's close button
// does (WM_DELETE_WINDOW); false when there is no such window or it does not take the request.
bool closeHostWindow (const std::string& titlePart);

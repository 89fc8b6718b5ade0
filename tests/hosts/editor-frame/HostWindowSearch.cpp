/*
 * Walks the X window tree to find a host's window by title, then the editor window by size inside
 * it, and reports where the editor lies on the screen. findEditor runs findTitled depth-first from
 * the root and then findEditorSized over the host's subtree, collecting titles and sizes for the
 * report on the way; the two public searches differ only in the EditorSize they pass. shownPart
 * climbs from the editor window towards the root, cutting the editor's rectangle by each
 * ancestor's. closeHostWindow finds the host in the same way and sends it a WM_DELETE_WINDOW
 * request. Each public function opens and closes its own display connection.
 */
#include "HostWindowSearch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace
{
using DisplayPtr = std::unique_ptr<Display, int (*) (Display*)>;

// Gives an empty list when XQueryTree fails; the server's array is copied and freed here, so
// callers hold no Xlib memory.
std::vector<Window> childrenOf (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> list;
    // A window may vanish while the tree is read; it then simply has no children.
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        list.assign (children, children + count);
        XFree (children);
    }
    return list;
}

// XFetchName reads the WM_NAME property; an unnamed window, or a failed read, gives an empty
// title.
std::string titleOf (Display* display, Window window)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName (display, window, &name) != 0 && name != nullptr)
    {
        title = name;
        XFree (name);
    }
    return title;
}

struct Found
{
    Window window = 0;
    // Starting at -1 lets a match among the host's direct children, which have depth 0, win.
    int depth = -1;
};

// The host's window: the first viewable one whose title holds titlePart. Titles of all named
// windows are collected on the way.
Window findTitled (Display* display, Window window, const std::string& titlePart, std::vector<std::string>& titles)
{
    for (Window child : childrenOf (display, window))
    {
        const std::string title = titleOf (display, child);
        XWindowAttributes attributes;
        // A window whose attributes cannot be read counts as not viewable.
        const bool viewable = XGetWindowAttributes (display, child, &attributes) != 0 && attributes.map_state == IsViewable;
        if (!title.empty())
            titles.push_back (title + (viewable ? "" : " (hidden)"));
        // Pre-order: a window is tested before its descendants, and the first match ends the whole
        // search, nested calls included.
        if (viewable && title.find (titlePart) != std::string::npos)
            return child;
        if (const Window inner = findTitled (display, child, titlePart, titles))
            return inner;
    }
    return 0;
}

// The size looked for: exactly width x height, or with `anyScale` the editor's 4:3 shape at least
// `width` pixels wide.
struct EditorSize
{
    int width, height;
    // With anyScale the height is not read.
    bool anyScale;

    bool fits (const XWindowAttributes& a) const
    {
        if (!anyScale)
            return a.width == width && a.height == height;
        // The shape test allows for a height rounded by one pixel, since one pixel of height moves
        // the sum by 4: 960 x 720 gives 0, and 1200 x 901 gives 3600 - 3604 = -4, which still
        // fits.
        return a.width >= width && std::abs (a.width * 3 - a.height * 4) <= 4;
    }
};

void findEditorSized (Display* display, Window window, int depth, const EditorSize& size, Found& found,
                      std::vector<std::string>& sizes)
{
    for (Window child : childrenOf (display, window))
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes (display, child, &attributes) == 0)
            continue;
        sizes.push_back (std::to_string (attributes.width) + " x " + std::to_string (attributes.height)
                         + (attributes.map_state == IsViewable ? "" : " (hidden)"));
        // A deeper match replaces a shallower one, so among nested windows of the same size the
        // innermost is kept; the strict '>' keeps the first one met when matches share a depth.
        if (attributes.map_state == IsViewable && size.fits (attributes) && depth > found.depth)
            found = { child, depth };
        findEditorSized (display, child, depth + 1, size, found, sizes);
    }
}
} // namespace

namespace
{
HostWindowSearch findEditor (const std::string& titlePart, const EditorSize& size)
{
    HostWindowSearch search;
    DisplayPtr display (XOpenDisplay (nullptr), XCloseDisplay);
    if (display == nullptr)
        return search;
    search.displayOpen = true;
    const Window root = DefaultRootWindow (display.get());
    const Window host = findTitled (display.get(), root, titlePart, search.titles);
    // Without the host, the editor is not looked for and hostWindowShown stays false.
    if (host == 0)
        return search;
    search.hostWindowShown = true;
    Found found;
    findEditorSized (display.get(), host, 0, size, found, search.sizesInside);
    int x = 0, y = 0;
    Window child = 0;
    XWindowAttributes attributes;
    // Translating the window's origin to the root gives its top-left in screen pixels, however
    // many frames wrap it.
    if (found.window != 0 && XGetWindowAttributes (display.get(), found.window, &attributes) != 0
        && XTranslateCoordinates (display.get(), found.window, root, 0, 0, &x, &y, &child) != 0)
    {
        search.editor = ScreenRect { x, y, attributes.width, attributes.height };
        search.editorWindow = found.window;
    }
    return search;
}
} // namespace

HostWindowSearch searchHostWindow (const std::string& titlePart, int editorWidth, int editorHeight)
{
    return findEditor (titlePart, { editorWidth, editorHeight, false });
}

HostWindowSearch searchScaledEditor (const std::string& titlePart, int minWidth)
{
    // The height of 0 is never read, because anyScale is set.
    return findEditor (titlePart, { minWidth, 0, true });
}

ScreenRect shownPart (const ScreenRect& editor, unsigned long editorWindow)
{
    DisplayPtr display (XOpenDisplay (nullptr), XCloseDisplay);
    if (display == nullptr)
        return {};
    const Window root = DefaultRootWindow (display.get());
    // Starts from the editor's full rectangle, which each ancestor then cuts.
    int left = editor.x, top = editor.y, right = editor.x + editor.width, bottom = editor.y + editor.height;
    Window window = static_cast<Window> (editorWindow);
    for (;;)
    {
        Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        // Any failed query along the way gives an empty rectangle.
        if (XQueryTree (display.get(), window, &rootOut, &parent, &children, &count) == 0)
            return {};
        if (children != nullptr)
            XFree (children);
        // The parent test comes before the cut, so ancestors below the root are cut in and the
        // root never is. Example: an editor at (100, 100), 960 x 720, inside a host window at (90,
        // 60), 800 x 600, leaves (100, 100), 790 x 560.
        if (parent == 0 || parent == root)
            break;
        window = parent;
        XWindowAttributes a;
        int x = 0, y = 0;
        Window child = 0;
        if (XGetWindowAttributes (display.get(), window, &a) == 0
            || XTranslateCoordinates (display.get(), window, root, 0, 0, &x, &y, &child) == 0)
            return {};
        left = std::max (left, x);
        top = std::max (top, y);
        right = std::min (right, x + a.width);
        bottom = std::min (bottom, y + a.height);
    }
    // With no overlap left, the width and height clamp to 0.
    return { left, top, std::max (0, right - left), std::max (0, bottom - top) };
}

bool closeHostWindow (const std::string& titlePart)
{
    DisplayPtr display (XOpenDisplay (nullptr), XCloseDisplay);
    if (display == nullptr)
        return false;
    std::vector<std::string> titles;
    const Window host = findTitled (display.get(), DefaultRootWindow (display.get()), titlePart, titles);
    if (host == 0)
        return false;
    const Atom protocols = XInternAtom (display.get(), "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom (display.get(), "WM_DELETE_WINDOW", False);
    Atom* offered = nullptr;
    int count = 0;
    bool takesDelete = false;
    // Reads the host's WM_PROTOCOLS list of the requests it accepts.
    if (XGetWMProtocols (display.get(), host, &offered, &count) != 0)
    {
        for (int i = 0; i < count; ++i)
            takesDelete = takesDelete || offered[i] == deleteWindow;
        XFree (offered);
    }
    if (!takesDelete)
        return false;
    // The ICCCM layout for a protocol message: type WM_PROTOCOLS, 32-bit data, the protocol atom
    // in data.l[0] and a timestamp in data.l[1].
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = host;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long> (deleteWindow);
    e.xclient.data.l[1] = CurrentTime;
    // With an event mask of none, X delivers the event to the client that created the host window.
    XSendEvent (display.get(), host, False, NoEventMask, &e);
    // Makes sure the message reaches the server before the connection closes.
    XSync (display.get(), False);
    return true;
}

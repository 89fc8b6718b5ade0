/*
 * Injects pointer and key events into the X server through the XTEST extension. Each public call
 * opens its own display connection through openWithXTest, sends its events and then calls XSync,
 * so the server has taken them before the unique_ptr's deleter closes the connection; no
 * connection or state lasts between calls. Key names are turned into keycodes by key(), and
 * fakeTyping first maps each character to such a name through keyNameOf.
 */
#include "FakeInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using DisplayPtr = std::unique_ptr<Display, int (*) (Display*)>;

// Yields an empty pointer both when no display opens and when the server lacks XTEST, so callers
// test a single condition; reset() closes the connection through XCloseDisplay.
DisplayPtr openWithXTest()
{
    DisplayPtr display (XOpenDisplay (nullptr), XCloseDisplay);
    int event = 0, error = 0, major = 0, minor = 0;
    if (display != nullptr && !XTestQueryExtension (display.get(), &event, &error, &major, &minor))
        display.reset();
    return display;
}

void moveTo (Display* display, int x, int y)
{
    // Coordinates are absolute on the default screen's root window.
    XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
}

void button (Display* display, bool down)
{
    // Button 1 is the primary button; CurrentTime, which is 0, asks XTEST for no delay before the
    // event.
    XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
}

// Presses the keys of "A+B+C" in order and releases them in reverse.
bool key (Display* display, const std::string& keyNames)
{
    // Every name is resolved before any event is sent, so an unknown name in a chord fails with no
    // key left pressed.
    std::vector<KeyCode> codes;
    size_t from = 0;
    for (;;)
    {
        const size_t plus = keyNames.find ('+', from);
        // For "Control_L+s": plus is 9 and the name is "Control_L", from becomes 10; the next pass
        // finds no '+' and takes "s" to the end.
        const std::string name = keyNames.substr (from, plus == std::string::npos ? std::string::npos : plus - from);
        const KeySym sym = XStringToKeysym (name.c_str());
        // XKeysymToKeycode gives 0 when no key in the current keyboard map carries the symbol.
        const KeyCode code = sym != NoSymbol ? XKeysymToKeycode (display, sym) : 0;
        if (code == 0)
            return false;
        codes.push_back (code);
        if (plus == std::string::npos)
            break;
        from = plus + 1;
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent (display, code, True, CurrentTime);
    // Released in reverse, so modifiers such as Control_L stay down until the last key goes up.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent (display, *it, False, CurrentTime);
    return true;
}

const char* keyNameOf (char c)
{
    switch (c)
    {
        case ' ': return "space";
        case '.': return "period";
        case '-': return "minus";
        default: break;
    }
    static const char* const digits[] = { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" };
    // Only space, '.', '-' and digits have names; any other character yields nullptr.
    return c >= '0' && c <= '9' ? digits[c - '0'] : nullptr;
}
} // namespace

bool fakeDoubleClick (int x, int y)
{
    DisplayPtr display = openWithXTest();
    if (display == nullptr)
        return false;
    // The pointer moves once, so both clicks land on the same spot; the two press and release
    // pairs follow with no pause between them.
    moveTo (display.get(), x, y);
    for (int click = 0; click < 2; ++click)
    {
        button (display.get(), true);
        button (display.get(), false);
    }
    // Waits until the server has handled the queued events, before the connection closes on
    // return.
    XSync (display.get(), False);
    return true;
}

bool fakeMove (int x, int y)
{
    DisplayPtr display = openWithXTest();
    if (display == nullptr)
        return false;
    moveTo (display.get(), x, y);
    XSync (display.get(), False);
    return true;
}

bool fakeButton (bool down)
{
    DisplayPtr display = openWithXTest();
    if (display == nullptr)
        return false;
    button (display.get(), down);
    XSync (display.get(), False);
    return true;
}

bool fakeKey (const char* keyName)
{
    DisplayPtr display = openWithXTest();
    if (display == nullptr || !key (display.get(), keyName))
        return false;
    XSync (display.get(), False);
    return true;
}

bool fakeTyping (const std::string& text)
{
    DisplayPtr display = openWithXTest();
    if (display == nullptr)
        return false;
    for (char c : text)
    {
        const char* name = keyNameOf (c);
        if (name == nullptr || !key (display.get(), name))
            return false;
    }
    XSync (display.get(), False);
    return true;
}

// Needs no XTEST, only a query; XGetInputFocus may also report None (0) or PointerRoot (1).
unsigned long focusedWindow()
{
    DisplayPtr display (XOpenDisplay (nullptr), XCloseDisplay);
    if (display == nullptr)
        return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (display.get(), &focus, &revert);
    return focus;
}

/*
 * Injects pointer events into the X server through its XTEST extension. Each public call opens its
 * own display connection, checks that the extension is present, sends motion or button-1 events
 * and then calls XSync; the unique_ptr's XCloseDisplay deleter closes the connection on return. No
 * connection or state is kept between calls, so the caller paces a gesture made of several calls.
 */
#include "FakePointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace
{
using DisplayPtr = std::unique_ptr<Display, int (*) (Display*)>;

DisplayPtr openWithXTest()
{
    DisplayPtr display (XOpenDisplay (nullptr), XCloseDisplay);
    int event = 0, error = 0, major = 0, minor = 0;
    // Resetting the pointer closes the display through the deleter, so callers see null both when
    // no display opens and when XTEST is absent.
    if (display != nullptr && !XTestQueryExtension (display.get(), &event, &error, &major, &minor))
        display.reset();
    return display;
}

void moveTo (Display* display, int x, int y)
{
    XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
}

void button (Display* display, bool down)
{
    // Button 1 is the primary button.
    XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
}
} // namespace

bool fakeDoubleClick (int x, int y)
{
    DisplayPtr display = openWithXTest();
    if (display == nullptr)
        return false;
    moveTo (display.get(), x, y);
    for (int click = 0; click < 2; ++click)
    {
        button (display.get(), true);
        button (display.get(), false);
    }
    // XSync flushes and waits for the server, so every event has been handled before the
    // connection closes.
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

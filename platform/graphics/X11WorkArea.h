#pragma once
// What the desktop gives a window on the X server: the window manager's work area (the screen
// less its panels) where it publishes one, else the whole screen, cut to the monitor the window
// is on.

#include "ScreenFit.h"

typedef struct _XDisplay Display;

namespace iplug::igraphics {

// In pixels: the current desktop's _NET_WORKAREA on the default screen, else the screen's size;
// with several monitors (XRandR), its part on the monitor that holds most of `window`.
WindowRoom QueryWorkArea(Display* display, unsigned long window);
// The room in window units for a host that draws `contentScale` pixels per unit.
WindowRoom RoomAtContentScale(const WindowRoom& pixels, float contentScale);

} // namespace iplug::igraphics

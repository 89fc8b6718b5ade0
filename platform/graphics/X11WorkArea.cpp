#include "X11WorkArea.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace iplug::igraphics {

namespace {

// The root window's 32-bit cardinals named `name`; empty when it has none.
std::vector<long> RootCardinals(Display* display, const char* name) {
  std::vector<long> values;
  const Atom property = XInternAtom(display, name, True);
  if (property == None) return values;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_CARDINAL, &type, &format,
                         &count, &remaining, &data) == Success &&
      data && type == XA_CARDINAL && format == 32) {
    const auto* longs = reinterpret_cast<const long*>(data); // Xlib hands 32-bit items as longs
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

struct ScreenRect {
  long x = 0, y = 0, width = 0, height = 0;
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  ScreenRect Intersect(const ScreenRect& o) const {
    const long left = std::max(x, o.x), top = std::max(y, o.y);
    const long right = std::min(x + width, o.x + o.width), bottom = std::min(y + height, o.y + o.height);
    return {left, top, right - left, bottom - top};
  }
  long Area() const { return IsEmpty() ? 0 : width * height; }
};

// The current desktop's work area, else the whole screen. A window manager publishes one
// rectangle per desktop that spans every monitor.
ScreenRect DesktopArea(Display* display) {
  const std::vector<long> area = RootCardinals(display, "_NET_WORKAREA");
  const std::vector<long> current = RootCardinals(display, "_NET_CURRENT_DESKTOP");
  // Four values (x, y, width, height) per desktop.
  const size_t desktop = current.empty() ? 0 : static_cast<size_t>(current[0]);
  if (area.size() >= 4 * (desktop + 1)) {
    const ScreenRect room{area[4 * desktop], area[4 * desktop + 1], area[4 * desktop + 2], area[4 * desktop + 3]};
    if (!room.IsEmpty()) return room;
  }
  const int screen = DefaultScreen(display);
  return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

// Where `window` lies on the screen; empty when it cannot be read.
ScreenRect WindowOnScreen(Display* display, unsigned long window) {
  XWindowAttributes attributes{};
  ::Window child = 0;
  int x = 0, y = 0;
  if (!window || !XGetWindowAttributes(display, window, &attributes) ||
      !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
    return {};
  return {x, y, attributes.width, attributes.height};
}

// The monitors as XRandR names them: each output's rectangle on the screen, or those a user
// set up (xrandr --setmonitor). Empty without the extension.
std::vector<ScreenRect> Monitors(Display* display) {
  std::vector<ScreenRect> monitors;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
      major * 100 + minor < 105)
    return monitors;
  int count = 0;
  XRRMonitorInfo* info = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  for (int i = 0; info && i < count; ++i) monitors.push_back({info[i].x, info[i].y, info[i].width, info[i].height});
  if (info) XRRFreeMonitors(info);
  return monitors;
}

// The monitor that holds most of the window, else the one that holds its top-left corner, else
// the first (the window may not be placed yet).
ScreenRect MonitorOf(const std::vector<ScreenRect>& monitors, const ScreenRect& window) {
  const ScreenRect* best = &monitors.front();
  long bestArea = 0;
  for (const ScreenRect& monitor : monitors) {
    const long area = monitor.Intersect(window).Area();
    const bool holdsCorner = window.x >= monitor.x && window.x < monitor.x + monitor.width && window.y >= monitor.y &&
                             window.y < monitor.y + monitor.height;
    if (area > bestArea || (bestArea == 0 && holdsCorner)) {
      best = &monitor;
      bestArea = std::max(area, 1L);
    }
  }
  return *best;
}

} // namespace

WindowRoom QueryWorkArea(Display* display, unsigned long window) {
  if (!display) return {};
  ScreenRect room = DesktopArea(display);
  const std::vector<ScreenRect> monitors = Monitors(display);
  if (!monitors.empty()) {
    const ScreenRect monitor = MonitorOf(monitors, WindowOnScreen(display, window));
    // The work area less what lies on other monitors; a monitor the work area misses (panels
    // published for another layout) is taken whole.
    const ScreenRect onMonitor = room.Intersect(monitor);
    room = onMonitor.IsEmpty() ? monitor : onMonitor;
  }
  return {static_cast<int>(room.width), static_cast<int>(room.height)};
}

WindowRoom RoomAtContentScale(const WindowRoom& pixels, float contentScale) {
  if (!pixels.IsKnown() || !(contentScale > 0.f)) return pixels;
  return {static_cast<int>(std::floor(static_cast<float>(pixels.width) / contentScale)),
          static_cast<int>(std::floor(static_cast<float>(pixels.height) / contentScale))};
}

} // namespace iplug::igraphics

#include "X11WorkArea.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

} // namespace

WindowRoom QueryWorkArea(Display* display) {
  if (!display) return {};
  const std::vector<long> area = RootCardinals(display, "_NET_WORKAREA");
  const std::vector<long> current = RootCardinals(display, "_NET_CURRENT_DESKTOP");
  // Four values (x, y, width, height) per desktop.
  const size_t desktop = current.empty() ? 0 : static_cast<size_t>(current[0]);
  if (area.size() >= 4 * (desktop + 1)) {
    const WindowRoom room{static_cast<int>(area[4 * desktop + 2]), static_cast<int>(area[4 * desktop + 3])};
    if (room.IsKnown()) return room;
  }
  const int screen = DefaultScreen(display);
  return {DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

WindowRoom RoomAtContentScale(const WindowRoom& pixels, float contentScale) {
  if (!pixels.IsKnown() || !(contentScale > 0.f)) return pixels;
  return {static_cast<int>(std::floor(static_cast<float>(pixels.width) / contentScale)),
          static_cast<int>(std::floor(static_cast<float>(pixels.height) / contentScale))};
}

} // namespace iplug::igraphics

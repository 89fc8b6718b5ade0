#include "X11ErrorScope.h"

#include <X11/Xlib.h>

#include <vector>

namespace iplug::igraphics {

namespace {

// The display of the innermost scope, the handlers the open scopes replaced (innermost last),
// the host's own among them, and the errors dropped so far. The editor runs on the host's main
// thread only.
Display* sOwnDisplay = nullptr;
std::vector<XErrorHandler> sReplaced;
XErrorHandler sHostHandler = nullptr;
unsigned long sDroppedErrors = 0;

int DropOwnErrors(Display* display, XErrorEvent* error) {
  if (display == sOwnDisplay) {
    ++sDroppedErrors;
    return 0;
  }
  return sHostHandler ? sHostHandler(display, error) : 0;
}

} // namespace

X11ErrorScope::X11ErrorScope(Display* display)
    : mDisplay(display), mOuterDisplay(sOwnDisplay), mErrorsAtStart(sDroppedErrors) {
  sOwnDisplay = display;
  const XErrorHandler previous = XSetErrorHandler(&DropOwnErrors);
  if (previous != &DropOwnErrors) sHostHandler = previous;
  sReplaced.push_back(previous);
}

X11ErrorScope::~X11ErrorScope() {
  XSetErrorHandler(sReplaced.back());
  sReplaced.pop_back();
  sOwnDisplay = mOuterDisplay;
}

bool X11ErrorScope::SyncAndCheckFailed() {
  XSync(mDisplay, False);
  return sDroppedErrors != mErrorsAtStart;
}

} // namespace iplug::igraphics

/*
 * Drives a real X11 top-level window for editor tests through Xlib. Open creates and maps it on
 * its own display connection, and the Send methods then build pointer, crossing and key events and
 * send them to whatever child window the editor embedded in it; that child is looked up again on
 * each call. The connection, the window and the record of what was changed on the root window all
 * live in the hidden Impl, which every method shares. Most calls end with XSync, so the server has
 * applied the request before the test looks. The destructor puts back the work area and monitors,
 * destroys the window and then closes the connection.
 */
#include "X11TestWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace editortest {

namespace {
// Open, Withdraw, Iconify and Show all poll with this; it is defined further down.
bool WaitForViewable(Display* display, Window window, bool viewable);
} // namespace

struct X11TestWindow::Impl {
  Display* display = nullptr;
  Window window = 0;
  bool iconifiedByHand = false; // no window manager: WM_STATE set by the test itself
  // Set by the first PublishWorkArea, so earlierWorkArea holds the value from before any test
  // changed it; RestoreWorkArea clears it.
  bool workAreaReplaced = false;
  std::vector<long> earlierWorkArea; // empty: there was none
  // Set only once PublishMonitors has created both monitors, so RestoreMonitors never deletes
  // monitors this object did not make.
  bool monitorsPublished = false;
};

bool X11TestWindow::DisplayRequired() {
  // Only the exact value "1" counts; an unset variable or any other value gives false.
  const char* required = std::getenv("FERROLITH_REQUIRE_X11");
  return required && std::string(required) == "1";
}

std::unique_ptr<X11TestWindow> X11TestWindow::Open(int width, int height) {
  // Without DISPLAY there is no server to try, so this returns nullptr at once without retrying.
  if (!std::getenv("DISPLAY")) return nullptr;
  auto impl = std::make_unique<Impl>();
  // A busy X server refuses a connection now and then for a moment.
  for (int attempt = 1; attempt <= 5 && !impl->display; ++attempt) {
    impl->display = XOpenDisplay(nullptr);
    // The pause grows with each failure: 20, 40, 60, 80 and 100 ms, about 300 ms in all before
    // giving up.
    if (!impl->display) std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
  }
  if (!impl->display) return nullptr;
  // The window asks for the root's origin with border width 0 and black border and background; a
  // window manager may still place it elsewhere, which is why ScreenPosition asks the server.
  impl->window = XCreateSimpleWindow(impl->display, DefaultRootWindow(impl->display), 0, 0,
                                     static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
  XMapWindow(impl->display, impl->window);
  XSync(impl->display, False);
  // A window manager maps it in its own time; focus on a window not yet viewable is refused.
  WaitForViewable(impl->display, impl->window, true);
  // The wait's result is ignored: without a window manager the map takes effect at once, and with
  // a slow one the window is still returned after two seconds.
  return std::unique_ptr<X11TestWindow>(new X11TestWindow(std::move(impl)));
}

X11TestWindow::X11TestWindow(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

// The restores run while the connection is still open, and the window is destroyed before
// XCloseDisplay; each step does nothing when there is nothing to undo.
X11TestWindow::~X11TestWindow() {
  RestoreWorkArea();
  RestoreMonitors();
  Destroy();
  XCloseDisplay(mImpl->display);
}

// Zeroing window below makes a second call, such as the destructor's after a test's own, do
// nothing.
void X11TestWindow::Destroy() {
  if (!mImpl->window) return;
  XDestroyWindow(mImpl->display, mImpl->window);
  XSync(mImpl->display, False);
  mImpl->window = 0;
}

// Press and release carry the same timestamp, so the receiver sees a click that took no time.
void X11TestWindow::SendClick(int x, int y, unsigned long timeMs) const {
  SendButton(x, y, true, timeMs);
  SendButton(x, y, false, timeMs);
}

namespace {

// The window the view embedded in `window`, 0 when there is none.
Window EmbeddedChild(Display* display, Window window, Window& root) {
  // With several children the first one in XQueryTree's stacking order, the bottom-most, is taken;
  // root is filled in too, and the callers copy it into their events.
  Window parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count) || count == 0) return 0;
  const Window child = children[0];
  XFree(children);
  return child;
}

Window FocusWindow(Display* display) {
  Window focus = 0;
  int revert = 0;
  // The focus can be None or PointerRoot, and neither equals a real window ID, so the comparisons
  // made with this result are then false.
  XGetInputFocus(display, &focus, &revert);
  return focus;
}

} // namespace

// The event goes straight to the child instead of moving the real pointer, so x and y are in the
// child's own space, and x_root and y_root stay 0.
void X11TestWindow::SendMotion(int x, int y, bool buttonHeld) const {
  Window root = 0;
  const Window child = EmbeddedChild(mImpl->display, mImpl->window, root);
  if (!child) return;
  XEvent e{};
  e.xmotion.type = MotionNotify;
  e.xmotion.display = mImpl->display;
  e.xmotion.window = child;
  e.xmotion.root = root;
  e.xmotion.x = x;
  e.xmotion.y = y;
  // Button1Mask in state is what lets a receiver tell a drag from a plain move.
  e.xmotion.state = buttonHeld ? Button1Mask : 0;
  e.xmotion.same_screen = True;
  // With propagate True, when no client selected PointerMotionMask on the child, the server passes
  // the event up to the nearest ancestor that did.
  XSendEvent(mImpl->display, child, True, PointerMotionMask, &e);
  XSync(mImpl->display, False);
}

void X11TestWindow::SendCrossing(bool enter, bool grab, int x, int y) const {
  Window root = 0;
  const Window child = EmbeddedChild(mImpl->display, mImpl->window, root);
  if (!child) return;
  XEvent e{};
  e.xcrossing.type = enter ? EnterNotify : LeaveNotify;
  e.xcrossing.display = mImpl->display;
  e.xcrossing.window = child;
  e.xcrossing.root = root;
  e.xcrossing.x = x;
  e.xcrossing.y = y;
  // SendCrossing(false, true, ...) followed by SendCrossing(true, true, ...) gives LeaveNotify
  // with NotifyGrab, then EnterNotify with NotifyUngrab.
  e.xcrossing.mode = grab ? (enter ? NotifyUngrab : NotifyGrab) : NotifyNormal;
  // NotifyAncestor reports the crossing as happening between the child and its parent, the test
  // window.
  e.xcrossing.detail = NotifyAncestor;
  e.xcrossing.same_screen = True;
  XSendEvent(mImpl->display, child, True, enter ? EnterWindowMask : LeaveWindowMask, &e);
  XSync(mImpl->display, False);
}

void X11TestWindow::SendKey(const char* keysymName) const {
  Window root = 0;
  const Window child = EmbeddedChild(mImpl->display, mImpl->window, root);
  if (!child) return;
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.display = mImpl->display;
  e.xkey.window = child;
  e.xkey.root = root;
  // The keycode is whatever this server's keyboard map gives for the keysym; state stays 0, so no
  // modifier is reported.
  e.xkey.keycode = XKeysymToKeycode(mImpl->display, XStringToKeysym(keysymName));
  e.xkey.same_screen = True;
  XSendEvent(mImpl->display, child, True, KeyPressMask, &e);
  XSync(mImpl->display, False);
}

namespace {

// Waits up to two seconds for a window manager to act on the window.
bool WaitForViewable(Display* display, Window window, bool viewable) {
  // There are 200 polls 10 ms apart. The loop returns as soon as map_state matches, so
  // viewable=false is met by both IsUnmapped and IsUnviewable.
  for (int waited = 0; waited < 2000; waited += 10) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) && (attributes.map_state == IsViewable) == viewable)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

} // namespace

namespace {
// This reads up to 1024 items of a CARDINAL property on the root window. Xlib hands back format-32
// data as an array of C long, which is why the data is read as long even where long is 64 bits.
// The result is empty when the property is absent or has another type or format.
std::vector<long> RootCardinals(Display* display, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_CARDINAL, &type, &format,
                         &count, &remaining, &data) == Success &&
      data && format == 32) {
    const auto* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

// Replaces the whole property with values.size() items; the items are passed as longs, which is
// how Xlib expects format-32 data.
void SetRootCardinals(Display* display, Atom property, const std::vector<long>& values) {
  XChangeProperty(display, DefaultRootWindow(display), property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
  XSync(display, False);
}
} // namespace

void X11TestWindow::PublishWorkArea(int width, int height) {
  Display* display = mImpl->display;
  const Atom workArea = XInternAtom(display, "_NET_WORKAREA", False);
  // Only the first publish saves the old value, so after repeated calls RestoreWorkArea still
  // brings back what was there before the test.
  if (!mImpl->workAreaReplaced) mImpl->earlierWorkArea = RootCardinals(display, workArea);
  mImpl->workAreaReplaced = true;
  const std::vector<long> current = RootCardinals(display, XInternAtom(display, "_NET_CURRENT_DESKTOP", False));
  // With _NET_CURRENT_DESKTOP at 2 there are three desktops and twelve values; when that property
  // is absent, one desktop is assumed.
  const size_t desktops = current.empty() ? 1 : static_cast<size_t>(current[0]) + 1;
  std::vector<long> values;
  // Each desktop gets x 0 and y 0 plus the given size; 800 x 600 gives {0, 0, 800, 600}.
  for (size_t d = 0; d < desktops; ++d) values.insert(values.end(), {0, 0, width, height});
  SetRootCardinals(display, workArea, values);
}

void X11TestWindow::RestoreWorkArea() {
  if (!mImpl->workAreaReplaced) return;
  Display* display = mImpl->display;
  const Atom workArea = XInternAtom(display, "_NET_WORKAREA", False);
  // Deleting the property returns the root to having no work area at all, rather than to one that
  // is empty.
  if (mImpl->earlierWorkArea.empty()) {
    XDeleteProperty(display, DefaultRootWindow(display), workArea);
    XSync(display, False);
  } else {
    SetRootCardinals(display, workArea, mImpl->earlierWorkArea);
  }
  mImpl->workAreaReplaced = false;
}

namespace {
// RestoreMonitors deletes the monitors by these same names, so both methods must use this one
// list.
constexpr const char* kMonitorNames[] = {"FERROLITH_TEST_LEFT", "FERROLITH_TEST_RIGHT"};
} // namespace

bool X11TestWindow::PublishMonitors(int leftWidth, int leftHeight) {
  Display* display = mImpl->display;
  const Window root = DefaultRootWindow(display);
  int major = 0, minor = 0;
  // Monitors need RandR 1.5. major * 100 + minor makes 1.5 into 105 and 1.4 into 104.
  if (!XRRQueryVersion(display, &major, &minor) || major * 100 + minor < 105) return false;
  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  if (!resources) return false;
  const int screen = DefaultScreen(display);
  // The left monitor takes the screen's output, so the server's own monitor for it goes.
  const struct {
    // With a 1920 x 1080 screen and leftWidth 1280, the right monitor starts at x 1280 and is 640
    // wide and 1080 high. outputs is 1 only on the left monitor, and only when the screen has an
    // output to give it.
    int x, width, height, outputs;
  } parts[] = {{0, leftWidth, leftHeight, resources->noutput > 0 ? 1 : 0},
               {leftWidth, DisplayWidth(display, screen) - leftWidth, DisplayHeight(display, screen), 0}};
  for (size_t i = 0; i < 2; ++i) {
    XRRMonitorInfo* monitor = XRRAllocateMonitor(display, parts[i].outputs);
    monitor->name = XInternAtom(display, kMonitorNames[i], False);
    monitor->primary = i == 0 ? True : False;
    monitor->x = parts[i].x;
    monitor->width = parts[i].width;
    monitor->height = parts[i].height;
    // The millimetre size is a quarter of the pixel size, so the server reports about 101.6 dpi.
    monitor->mwidth = parts[i].width / 4;
    monitor->mheight = parts[i].height / 4;
    // XRRAllocateMonitor made room for parts[i].outputs entries, so index 0 is written only when
    // that count is 1.
    if (parts[i].outputs) monitor->outputs[0] = resources->outputs[0];
    XRRSetMonitor(display, root, monitor);
    XRRFreeMonitors(monitor);
  }
  XRRFreeScreenResources(resources);
  XSync(display, False);
  mImpl->monitorsPublished = true;
  return true;
}

void X11TestWindow::RestoreMonitors() {
  // Undoes only a PublishMonitors that succeeded; the flag is cleared afterwards, so a second call
  // does nothing.
  if (!mImpl->monitorsPublished) return;
  for (const char* name : kMonitorNames)
    XRRDeleteMonitor(mImpl->display, DefaultRootWindow(mImpl->display), XInternAtom(mImpl->display, name, False));
  XSync(mImpl->display, False);
  mImpl->monitorsPublished = false;
}

void X11TestWindow::Withdraw() const {
  // XWithdrawWindow unmaps the window and also sends the UnmapNotify a window manager expects; the
  // wait covers a manager that acts later.
  XWithdrawWindow(mImpl->display, mImpl->window, DefaultScreen(mImpl->display));
  XSync(mImpl->display, False);
  WaitForViewable(mImpl->display, mImpl->window, false);
}

void X11TestWindow::Iconify() const {
  XIconifyWindow(mImpl->display, mImpl->window, DefaultScreen(mImpl->display));
  XSync(mImpl->display, False);
  // Success within two seconds means a window manager acted on the WM_CHANGE_STATE request that
  // XIconifyWindow sends to the root.
  if (WaitForViewable(mImpl->display, mImpl->window, false)) return;
  // No window manager took the request: the window is iconified as one would do it.
  const Atom wmState = XInternAtom(mImpl->display, "WM_STATE", False);
  const long state[2] = {IconicState, None};
  XChangeProperty(mImpl->display, mImpl->window, wmState, wmState, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(state), 2);
  XUnmapWindow(mImpl->display, mImpl->window);
  XSync(mImpl->display, False);
  // Remembered so that Show deletes WM_STATE only when this code set it, and leaves a window
  // manager's own in place.
  mImpl->iconifiedByHand = true;
}

void X11TestWindow::Show() const {
  if (mImpl->iconifiedByHand)
    XDeleteProperty(mImpl->display, mImpl->window, XInternAtom(mImpl->display, "WM_STATE", False));
  mImpl->iconifiedByHand = false;
  // Mapping again is how the ICCCM brings a window back to normal from the iconic or withdrawn
  // state.
  XMapWindow(mImpl->display, mImpl->window);
  XSync(mImpl->display, False);
  WaitForViewable(mImpl->display, mImpl->window, true);
}

void X11TestWindow::TakeFocus() const {
  // With RevertToParent, if the window stops being viewable the focus goes to its nearest viewable
  // ancestor. XSync lets HasFocus be checked straight after.
  XSetInputFocus(mImpl->display, mImpl->window, RevertToParent, CurrentTime);
  XSync(mImpl->display, False);
}

bool X11TestWindow::HasFocus() const { return FocusWindow(mImpl->display) == mImpl->window; }

// False when no child is embedded, even when the focus is None, because child is then 0.
bool X11TestWindow::EmbeddedHasFocus() const {
  Window root = 0;
  const Window child = EmbeddedChild(mImpl->display, mImpl->window, root);
  return child && FocusWindow(mImpl->display) == child;
}

void X11TestWindow::SendButton(int x, int y, bool press, unsigned long timeMs) const {
  Window root = 0;
  const Window child = EmbeddedChild(mImpl->display, mImpl->window, root);
  if (!child) return;
  XEvent e{};
  e.xbutton.type = press ? ButtonPress : ButtonRelease;
  e.xbutton.display = mImpl->display;
  e.xbutton.window = child;
  e.xbutton.root = root;
  e.xbutton.x = x;
  e.xbutton.y = y;
  e.xbutton.button = Button1;
  // state gives the buttons as they were before the event: none on the press, Button1 on the
  // release, as the X server reports them.
  e.xbutton.state = press ? 0 : Button1Mask;
  e.xbutton.time = timeMs;
  e.xbutton.same_screen = True;
  XSendEvent(mImpl->display, child, True, press ? ButtonPressMask : ButtonReleaseMask, &e);
  XSync(mImpl->display, False);
}

void X11TestWindow::ResizeEmbedded(int width, int height) const {
  Window root = 0;
  const Window child = EmbeddedChild(mImpl->display, mImpl->window, root);
  if (!child) return;
  XResizeWindow(mImpl->display, child, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(mImpl->display, False);
}

// Both outputs stay 0 when no child is embedded or its attributes cannot be read.
void X11TestWindow::EmbeddedSize(int& width, int& height) const {
  width = height = 0;
  Window root = 0;
  const Window child = EmbeddedChild(mImpl->display, mImpl->window, root);
  XWindowAttributes attributes;
  if (!child || !XGetWindowAttributes(mImpl->display, child, &attributes)) return;
  width = attributes.width;
  height = attributes.height;
}

void X11TestWindow::WarpPointer(int x, int y) const {
  // With no source window and a zero source size, the pointer moves to (x, y) relative to the
  // window, wherever it was before.
  XWarpPointer(mImpl->display, None, mImpl->window, 0, 0, 0, 0, x, y);
  XSync(mImpl->display, False);
}

void X11TestWindow::PointerPosition(int& x, int& y) const {
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0;
  unsigned mask = 0;
  x = y = -1;
  // x and y come back relative to the test window, not to the root.
  XQueryPointer(mImpl->display, mImpl->window, &root, &child, &rootX, &rootY, &x, &y, &mask);
}

void X11TestWindow::ScreenPosition(int x, int y, int& rootX, int& rootY) const {
  Window child = 0;
  // The result includes any offset a window manager added by reparenting or moving the window.
  XTranslateCoordinates(mImpl->display, mImpl->window, DefaultRootWindow(mImpl->display), x, y, &rootX, &rootY, &child);
}

// The window ID itself is carried in the pointer's bits; a reinterpret_cast back to Window
// recovers it, as WaitUntilFramed does.
void* X11TestWindow::Handle() const { return reinterpret_cast<void*>(mImpl->window); }

uint32_t X11TestWindow::Pixel(int x, int y) const {
  // Syncing first makes this connection's earlier requests complete before the image is read.
  XSync(mImpl->display, False);
  XImage* image = XGetImage(mImpl->display, mImpl->window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  // The mask keeps the low 24 bits, which hold 0xRRGGBB on a 24- or 32-bit TrueColor visual, and
  // drops the top byte. A failed read returns 0 above, the same value as black.
  const auto pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
  XDestroyImage(image);
  return pixel;
}

} // namespace editortest

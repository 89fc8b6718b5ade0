#include "X11EditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "X11DropTarget.h"
#include "X11ErrorScope.h"
#include "X11WorkArea.h"

namespace iplug::igraphics {

namespace {

constexpr unsigned long kDoubleClickMs = 400;
// Keys are read only while a text entry, menu or dialog is open: otherwise a key pressed with the
// pointer over the editor goes on to the host's window (its shortcuts keep working).
constexpr long kPointerEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                   EnterWindowMask | LeaveWindowMask | StructureNotifyMask;
constexpr long kKeyboardEventMask = kPointerEventMask | KeyPressMask | FocusChangeMask;
constexpr int kDoubleClickSlopPx = 4;
// How long a host may take to give the editor's window the size asked for before it is asked
// again, and how often it is asked before the editor takes the size the host keeps.
constexpr double kHostResizeMs = 400.0;
constexpr int kHostResizeAsks = 3;

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A busy X server now and then refuses a connection for a moment (the socket's queue is full).
Display* OpenDisplayWithRetries() {
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    if (attempt == kAttempts) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
  }
}

IMouseMod ModFromState(unsigned state, unsigned button) {
  IMouseMod mod;
  mod.L = (state & Button1Mask) || button == Button1;
  mod.R = (state & Button3Mask) || button == Button3;
  mod.S = state & ShiftMask;
  mod.C = state & ControlMask;
  mod.A = state & Mod1Mask;
  return mod;
}

// Latin-1 bytes from XLookupString as UTF-8.
std::string Latin1ToUtf8(const char* bytes, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Whether a crossing event means the pointer really entered or left. A grab taken (the window
// manager's on every click, a host's menu) sends a LeaveNotify with the pointer where it was, and
// its release an EnterNotify: nothing left or entered, so a drag goes on and the hover stays.
// Nor does moving into a window inside ours count.
bool PointerCrossed(const XCrossingEvent& c) {
  if (c.detail == NotifyInferior) return false;
  return c.type == LeaveNotify ? c.mode != NotifyGrab : c.mode != NotifyUngrab;
}

IKeyPress KeyFromEvent(XKeyEvent& e) {
  char buffer[16];
  KeySym sym = 0;
  const int n = XLookupString(&e, buffer, sizeof(buffer), &sym, nullptr);
  IKeyPress key;
  key.shift = e.state & ShiftMask;
  key.control = e.state & ControlMask;
  key.alt = e.state & Mod1Mask;
  switch (sym) {
    case XK_Return:
    case XK_KP_Enter: key.key = EKey::Return; break;
    case XK_Escape: key.key = EKey::Escape; break;
    case XK_BackSpace: key.key = EKey::Backspace; break;
    case XK_Delete:
    case XK_KP_Delete: key.key = EKey::Delete; break;
    case XK_Left:
    case XK_KP_Left: key.key = EKey::Left; break;
    case XK_Right:
    case XK_KP_Right: key.key = EKey::Right; break;
    case XK_Up:
    case XK_KP_Up: key.key = EKey::Up; break;
    case XK_Down:
    case XK_KP_Down: key.key = EKey::Down; break;
    case XK_Home:
    case XK_KP_Home: key.key = EKey::Home; break;
    case XK_End:
    case XK_KP_End: key.key = EKey::End; break;
    case XK_Tab: key.key = EKey::Tab; break;
    default: key.utf8 = Latin1ToUtf8(buffer, n); break;
  }
  return key;
}

} // namespace

std::unique_ptr<X11EditorWindow> X11EditorWindow::Create(IGraphics& graphics, unsigned long parentWindow,
                                                         float contentScale) {
  Display* display = OpenDisplayWithRetries();
  if (!display) return nullptr;
  if (contentScale < 1.f || !std::isfinite(contentScale)) contentScale = 1.f;
  const auto w = static_cast<unsigned>(std::lround(static_cast<float>(graphics.WindowWidth()) * contentScale));
  const auto h = static_cast<unsigned>(std::lround(static_cast<float>(graphics.WindowHeight()) * contentScale));
  XSetWindowAttributes attributes{};
  attributes.event_mask = kPointerEventMask;
  attributes.background_pixel = 0;
  const int screen = DefaultScreen(display);
  Window window = 0;
  bool failed = false;
  {
    X11ErrorScope errors(display); // a parent that is gone fails here, not in the host
    window = XCreateWindow(display, static_cast<Window>(parentWindow), 0, 0, w, h, 0, DefaultDepth(display, screen),
                           InputOutput, DefaultVisual(display, screen), CWEventMask | CWBackPixel, &attributes);
    if (window) XMapWindow(display, window);
    failed = errors.SyncAndCheckFailed();
    if (!window || failed) {
      XCloseDisplay(display);
      return nullptr;
    }
  }
  return std::unique_ptr<X11EditorWindow>(new X11EditorWindow(graphics, display, window, parentWindow, contentScale));
}

X11EditorWindow::X11EditorWindow(IGraphics& graphics, Display* display, unsigned long window, unsigned long parent,
                                 float contentScale)
    : mGraphics(graphics), mDisplay(display), mWindow(window), mParent(parent), mContentScale(contentScale) {
  X11ErrorScope errors(mDisplay);
  CreateSurfaces();
  // The host's window may be resized without ours: its size is followed too.
  XWindowAttributes parentAttributes;
  if (XGetWindowAttributes(mDisplay, mParent, &parentAttributes)) {
    mParentWidth = parentAttributes.width;
    mParentHeight = parentAttributes.height;
    XSelectInput(mDisplay, mParent, StructureNotifyMask);
  }
  mDropTarget = std::make_unique<X11DropTarget>(mDisplay, mWindow, [this](float x, float y, const char* path) {
    return mGraphics.OnDrop(x, y, path);
  });
  mGraphics.SetView(this);
  mGraphics.SetAllControlsDirty();
}

X11EditorWindow::~X11EditorWindow() {
  mGraphics.SetView(nullptr);
  // The host may have destroyed its window, and ours with it, while drawings were on their way:
  // their errors, and those of freeing what belonged to the window, arrive in here.
  X11ErrorScope errors(mDisplay);
  // The surfaces go first: they draw on the window and hold the connection.
  DestroySurfaces();
  if (mCursor) XFreeCursor(mDisplay, mCursor);
  if (mBlankCursor) XFreeCursor(mDisplay, mBlankCursor);
  XDestroyWindow(mDisplay, mWindow);
  XSync(mDisplay, False);
  XCloseDisplay(mDisplay);
}

int X11EditorWindow::ConnectionFd() const { return ConnectionNumber(mDisplay); }
int X11EditorWindow::PixelWidth() const {
  return static_cast<int>(std::lround(static_cast<float>(mGraphics.WindowWidth()) * mContentScale));
}
int X11EditorWindow::PixelHeight() const {
  return static_cast<int>(std::lround(static_cast<float>(mGraphics.WindowHeight()) * mContentScale));
}
float X11EditorWindow::PointScale() const { return mGraphics.GetDrawScale() * mContentScale; }

void X11EditorWindow::CreateSurfaces() {
  const int screen = DefaultScreen(mDisplay);
  mWindowSurface =
      cairo_xlib_surface_create(mDisplay, mWindow, DefaultVisual(mDisplay, screen), PixelWidth(), PixelHeight());
  mBackBuffer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, PixelWidth(), PixelHeight());
}

void X11EditorWindow::DestroySurfaces() {
  if (mBackBuffer) cairo_surface_destroy(mBackBuffer);
  if (mWindowSurface) cairo_surface_destroy(mWindowSurface);
  mBackBuffer = mWindowSurface = nullptr;
}

void X11EditorWindow::SetContentScale(float contentScale) {
  if (contentScale < 1.f || !std::isfinite(contentScale) || contentScale == mContentScale) return;
  mContentScale = contentScale;
  mRoomDue = true;
  OnGraphicsResized();
}

void X11EditorWindow::OnGraphicsResized() {
  {
    X11ErrorScope errors(mDisplay);
    DestroySurfaces();
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(PixelWidth()), static_cast<unsigned>(PixelHeight()));
    CreateSurfaces();
    mGraphics.SetAllControlsDirty();
    XFlush(mDisplay);
  }
  mHostSizeDue = true;
  TellHostSize();
}

void X11EditorWindow::TellHostSize() {
  // A host may serve its own events while it resizes its window, and with them a drag's next
  // rescale: the nested request would reach it while it is busy with the last one, and be lost.
  // The outer call asks again, with the newest size, until the host heard the size it shows.
  if (mTellingHost || !mOnResized) return;
  mTellingHost = true;
  while (mHostSizeDue) {
    mHostSizeDue = false;
    // Outside any error scope: the host's X errors stay its own.
    mOnResized(PixelWidth(), PixelHeight());
  }
  mTellingHost = false;
}

void X11EditorWindow::SetCursor(ECursor cursor) {
  X11ErrorScope errors(mDisplay);
  unsigned shape = XC_left_ptr;
  switch (cursor) {
    case ECursor::Arrow: shape = XC_left_ptr; break;
    case ECursor::SizeNWSE: shape = XC_bottom_right_corner; break;
    case ECursor::IBeam: shape = XC_xterm; break;
    case ECursor::Hand: shape = XC_hand2; break;
  }
  if (mCursor) XFreeCursor(mDisplay, mCursor);
  mCursor = XCreateFontCursor(mDisplay, shape);
  // A drag that hid the pointer keeps it hidden; the new shape shows when it ends.
  if (!mCursorHidden) XDefineCursor(mDisplay, mWindow, mCursor);
  XFlush(mDisplay);
}

void X11EditorWindow::HideCursor(bool hide, bool lock) {
  if (hide == mCursorHidden) return;
  X11ErrorScope errors(mDisplay);
  mCursorHidden = hide;
  if (hide) {
    if (!mBlankCursor) {
      // A 1 x 1 cursor whose only pixel is masked out.
      const char empty = 0;
      const Pixmap bitmap = XCreateBitmapFromData(mDisplay, mWindow, &empty, 1, 1);
      XColor black{};
      mBlankCursor = XCreatePixmapCursor(mDisplay, bitmap, bitmap, &black, &black, 0, 0);
      XFreePixmap(mDisplay, bitmap);
    }
    XDefineCursor(mDisplay, mWindow, mBlankCursor);
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned mask = 0;
    mPointerLocked =
        lock && XQueryPointer(mDisplay, mWindow, &root, &child, &rootX, &rootY, &mLockedX, &mLockedY, &mask);
  } else {
    if (mCursor) XDefineCursor(mDisplay, mWindow, mCursor);
    else XUndefineCursor(mDisplay, mWindow);
    // Back to where the drag began, however far the hidden pointer travelled.
    if (mPointerLocked) XWarpPointer(mDisplay, None, mWindow, 0, 0, 0, 0, mLockedX, mLockedY);
    mPointerLocked = false;
  }
  // The pointer is back before the host's next event.
  XSync(mDisplay, False);
}

void X11EditorWindow::Present(int x, int y, int w, int h) {
  cairo_t* cr = cairo_create(mWindowSurface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, mBackBuffer, 0, 0);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(mWindowSurface);
}

void X11EditorWindow::RedrawDirty() {
  const std::vector<IRECT> regions = mGraphics.GetDirtyRects();
  if (regions.empty()) return;
  cairo_t* cr = cairo_create(mBackBuffer);
  cairo_scale(cr, mContentScale, mContentScale);
  mGraphics.Draw(cr, regions);
  cairo_destroy(cr);
  cairo_surface_flush(mBackBuffer);
  // Only the redrawn rectangles travel to the window.
  const float s = PointScale();
  for (const IRECT& region : regions) {
    const int x = static_cast<int>(std::floor(region.L * s)), y = static_cast<int>(std::floor(region.T * s));
    Present(x, y, static_cast<int>(std::ceil(region.R * s)) - x, static_cast<int>(std::ceil(region.B * s)) - y);
  }
  // Waits for the server to take the frame: a busy server slows the frames down instead of
  // piling them up, and the window shows this frame once the tick returns.
  XSync(mDisplay, False);
}

void X11EditorWindow::OnFrameTimer() {
  X11ErrorScope errors(mDisplay);
  // A host may hide its window without closing the editor (Ardour does when its plug-in window
  // is closed): a chooser the editor opened is not part of that window and goes with it.
  if (mGraphics.IsFileChooserOpen() && HostWindowWithdrawn()) mGraphics.CloseFileChooser();
  const double now = NowMs();
  mGraphics.OnTimer(now);
  FitIntoWorkArea();
  FollowHostSize(now);
  UpdateKeyboardFocus();
  RedrawDirty();
  // Waiting for the server reads the events that came before its answer into Xlib's queue, and
  // the connection then shows nothing more to read: the host's run loop would not call for them
  // until some later event arrived, and a click or key would sit unhandled until then. Handling
  // them waits for the server again; what that reads waits for the next tick, so a stream of
  // events never holds the host's loop here.
  if (XEventsQueued(mDisplay, QueuedAlready) > 0) ProcessEvents();
}

// A window taller or wider than the desktop's room would put its resizing corner out of reach.
// Fitted at a tick rather than when the window opens or the content scale changes: a scale that
// changes reaches the plug-in's parameter and the host, which must not hear of it from inside
// its own call.
void X11EditorWindow::FitIntoWorkArea() {
  if (!mRoomDue) return;
  mRoomDue = false;
  mGraphics.SetWindowRoom(RoomAtContentScale(QueryWorkArea(mDisplay, mWindow), mContentScale));
}

// A host sizes the window it embeds the editor in, and ours with it, in its own time: a quick
// drag on the corner asks for new sizes faster than it follows, and the host may settle at one
// asked for on the way, with our window cut to it while the editor draws at the last scale. Once
// no drag is under way, a window whose size differs from the drawing's is asked for the
// drawing's size again; a host that keeps its size then gets the scale that fills it, so the
// window and the drawing always agree.
void X11EditorWindow::FollowHostSize(double nowMs) {
  const int w = PixelWidth(), h = PixelHeight();
  // What shows of the window: the host's window around it may cut it as well.
  const int shownWidth = mParentWidth > 0 ? std::min(mShownWidth, mParentWidth) : mShownWidth;
  const int shownHeight = mParentHeight > 0 ? std::min(mShownHeight, mParentHeight) : mShownHeight;
  const bool agree = std::abs(shownWidth - w) <= 1 && std::abs(shownHeight - h) <= 1;
  if (agree) mKeptWidth = mKeptHeight = 0;
  if (shownWidth <= 0 || mGraphics.GetResizingInProcess() || agree || (w == mKeptWidth && h == mKeptHeight)) {
    mMismatchSinceMs = -1.0;
    mAsksAgain = 0;
    return;
  }
  if (mMismatchSinceMs < 0.0) {
    mMismatchSinceMs = nowMs;
    return;
  }
  if (nowMs - mMismatchSinceMs < kHostResizeMs) return;
  mMismatchSinceMs = nowMs;
  if (mAsksAgain < kHostResizeAsks) {
    // The host sizes its window, and ours in it where it does so, as it did before.
    ++mAsksAgain;
    mHostSizeDue = true;
    TellHostSize();
    return;
  }
  mAsksAgain = 0;
  // Asked for its size, the drawing keeps it from now on, whatever the host does.
  mKeptWidth = w;
  mKeptHeight = h;
  const float scale = std::min(static_cast<float>(shownWidth) / static_cast<float>(mGraphics.Width()),
                               static_cast<float>(shownHeight) / static_cast<float>(mGraphics.Height())) /
                      mContentScale;
  // In whole per cent, never larger than what shows.
  mGraphics.Resize(mGraphics.Width(), mGraphics.Height(), std::floor(scale * 100.f + 1e-3f) / 100.f);
}

void X11EditorWindow::ProcessEvents() {
  // A host that serves its run loop while we call it (resizing its window) must not start a
  // second pass over the queue: the pass under way goes on with whatever arrived.
  if (mServingEvents) return;
  mServingEvents = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{mServingEvents};
  X11ErrorScope errors(mDisplay);
  HandlePendingEvents();
  UpdateKeyboardFocus();
  RedrawDirty();
}

void X11EditorWindow::HandlePendingEvents() {
  while (XPending(mDisplay) > 0) {
    XEvent e;
    XNextEvent(mDisplay, &e);
    if (e.type == ConfigureNotify && e.xconfigure.window == mParent) {
      mParentWidth = e.xconfigure.width;
      mParentHeight = e.xconfigure.height;
      continue;
    }
    if (e.xany.window != mWindow) continue;
    if (e.type == ConfigureNotify) {
      mShownWidth = e.xconfigure.width;
      mShownHeight = e.xconfigure.height;
      continue;
    }
    const float s = PointScale();
    switch (e.type) {
      case Expose: Present(e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height); break;
      case ButtonPress: {
        const XButtonEvent& b = e.xbutton;
        const float x = static_cast<float>(b.x) / s, y = static_cast<float>(b.y) / s;
        const IMouseMod mod = ModFromState(b.state, b.button);
        if (b.button == Button4 || b.button == Button5) {
          mGraphics.OnMouseWheel(x, y, mod, b.button == Button4 ? 1.f : -1.f);
          break;
        }
        if (b.button != Button1 && b.button != Button3) break;
        const bool doubleClick = b.button == mLastPressButton && b.time - mLastPressTime < kDoubleClickMs &&
                                 std::abs(b.x - mLastPressX) <= kDoubleClickSlopPx &&
                                 std::abs(b.y - mLastPressY) <= kDoubleClickSlopPx;
        // Under a window manager the click may have handed the keyboard to the host's window.
        if (mHasFocus) ReclaimKeyboardFocus();
        mLastPressTime = doubleClick ? 0 : b.time;
        mLastPressX = b.x;
        mLastPressY = b.y;
        mLastPressButton = b.button;
        mButtonsDown |= 1u << b.button;
        mPointerInside = true;
        mLastX = x;
        mLastY = y;
        if (doubleClick) mGraphics.OnMouseDblClick(x, y, mod);
        else mGraphics.OnMouseDown(x, y, mod);
        break;
      }
      case ButtonRelease: {
        const XButtonEvent& b = e.xbutton;
        if (b.button != Button1 && b.button != Button3) break;
        mButtonsDown &= ~(1u << b.button);
        mGraphics.OnMouseUp(static_cast<float>(b.x) / s, static_cast<float>(b.y) / s, ModFromState(b.state, b.button));
        // A drag that ended outside the window leaves it only now.
        if (!mButtonsDown && !mPointerInside) mGraphics.OnMouseOut();
        break;
      }
      case MotionNotify: {
        // Only the newest position of a burst of moves matters.
        while (XCheckTypedWindowEvent(mDisplay, mWindow, MotionNotify, &e)) {
        }
        const XMotionEvent& m = e.xmotion;
        const float x = static_cast<float>(m.x) / s, y = static_cast<float>(m.y) / s;
        const IMouseMod mod = ModFromState(m.state, 0);
        if (mButtonsDown) {
          mGraphics.OnMouseDrag(x, y, x - mLastX, y - mLastY, mod);
        } else {
          mPointerInside = true; // without a button held, only a pointer over the window moves here
          mGraphics.OnMouseOver(x, y, mod);
        }
        // A rescale during the drag changes the point size of a pixel.
        mLastX = x * s / PointScale();
        mLastY = y * s / PointScale();
        break;
      }
      case EnterNotify:
      case LeaveNotify: {
        const XCrossingEvent& c = e.xcrossing;
        if (PointerCrossed(c)) OnPointerCrossed(c.type == EnterNotify, c.x, c.y, c.state);
        break;
      }
      case KeyPress: mGraphics.OnKeyDown(mLastX, mLastY, KeyFromEvent(e.xkey)); break;
      case FocusOut:
        // A window manager focuses the host's window for the click that opened a text entry,
        // menu or dialog, or the host takes the focus when the window manager offers it, after
        // the editor took it: the editor takes it back while the widget is open. Focus moved
        // to another application's window stays there.
        if (mHasFocus && e.xfocus.mode != NotifyGrab && e.xfocus.detail != NotifyInferior && FocusWithinHostWindow())
          ReclaimKeyboardFocus();
        break;
      case ClientMessage:
      case SelectionNotify: mDropTarget->HandleEvent(e, s); break;
      default: break;
    }
  }
}

void X11EditorWindow::OnPointerCrossed(bool inside, int x, int y, unsigned state) {
  if (inside == mPointerInside) return;
  mPointerInside = inside;
  if (mButtonsDown) return; // the pressed control keeps the pointer until the release
  if (inside) {
    const float s = PointScale();
    mGraphics.OnMouseOver(static_cast<float>(x) / s, static_cast<float>(y) / s, ModFromState(state, 0));
  } else {
    mGraphics.OnMouseOut();
  }
}

unsigned long X11EditorWindow::TopLevelOf(unsigned long window) const {
  X11ErrorScope errors(mDisplay);
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(mDisplay, window, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (!parent || parent == root) return window;
    window = parent;
  }
}

// The host's top-level window: a file chooser stays above it.
std::string X11EditorWindow::ChooserParentWindow() const {
  const unsigned long window = TopLevelOf(mWindow);
  if (!window) return {};
  char id[32];
  std::snprintf(id, sizeof(id), "x11:%lx", window);
  return id;
}

bool X11EditorWindow::HostWindowWithdrawn() const {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(mDisplay, mWindow, &attributes)) return true; // gone
  if (attributes.map_state == IsViewable) return false;
  // Unviewable: withdrawn, unless the window manager only iconified the host's window (its
  // top-level carries WM_STATE, and the state is iconic).
  const Atom wmState = XInternAtom(mDisplay, "WM_STATE", True);
  if (wmState == None) return true;
  Window window = mWindow;
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(mDisplay, window, wmState, 0, 1, False, wmState, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      const bool iconic = format == 32 && count == 1 && *reinterpret_cast<long*>(data) == IconicState;
      XFree(data);
      return !iconic;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(mDisplay, window, &root, &parent, &children, &n)) return true;
    if (children) XFree(children);
    if (!parent || parent == root) return true;
    window = parent;
  }
}

bool X11EditorWindow::FocusWithinHostWindow() const {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(mDisplay, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == mWindow) return false;
  const unsigned long topLevel = TopLevelOf(mWindow);
  return topLevel && TopLevelOf(focus) == topLevel;
}

void X11EditorWindow::ReclaimKeyboardFocus() {
  Window focus = 0;
  int revert = 0;
  X11ErrorScope errors(mDisplay); // focus on an unviewable window fails harmlessly
  XGetInputFocus(mDisplay, &focus, &revert);
  if (focus == mWindow) return;
  XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
  XFlush(mDisplay);
}

// The editor takes the keyboard only while it edits text or shows a dialog, and then hands it
// back, so the host's own keys keep working otherwise.
void X11EditorWindow::UpdateKeyboardFocus() {
  const bool wanted = mGraphics.WantsKeyboard();
  if (wanted == mHasFocus) return;
  mHasFocus = wanted;
  // The host's window keeps the keyboard focus under a window manager (and a host reads its
  // shortcuts there): the editor asks for it itself, and hands it back to whichever window had it.
  Window focus = 0;
  int revert = 0;
  {
    X11ErrorScope errors(mDisplay);
    XGetInputFocus(mDisplay, &focus, &revert);
  }
  if (wanted) {
    // PointerRoot (the keys follow the pointer, as on a bare X server) comes back as it was.
    mFocusBefore = focus == mWindow ? mParent : focus;
    X11ErrorScope errors(mDisplay); // focus on an unviewable window fails harmlessly
    XSelectInput(mDisplay, mWindow, kKeyboardEventMask);
    XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
    XFlush(mDisplay);
    return;
  }
  X11ErrorScope errors(mDisplay);
  XSelectInput(mDisplay, mWindow, kPointerEventMask);
  // Left alone when the user already put the focus elsewhere.
  if (focus == mWindow) {
    XSetInputFocus(mDisplay, mFocusBefore, RevertToParent, CurrentTime);
    // The window that had it may be gone: the host's window around the editor takes it then.
    if (errors.SyncAndCheckFailed()) XSetInputFocus(mDisplay, mParent, RevertToParent, CurrentTime);
  }
  XFlush(mDisplay);
}

} // namespace iplug::igraphics

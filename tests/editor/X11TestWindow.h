#pragma once
// A top-level X11 window standing in for a host's editor window, with pixel read-back.
// Kept apart so that Xlib's macros never meet the rest of the test code.

#include <cstdint>
#include <memory>

namespace editortest {

class X11TestWindow {
public:
  // Nullptr when no X display can be opened.
  static std::unique_ptr<X11TestWindow> Open(int width, int height);
  // True when the environment says an X display must be there (FERROLITH_REQUIRE_X11=1, as the
  // host checks set it under their Xvfb): a missing one then fails the tests instead of
  // skipping them.
  static bool DisplayRequired();
  ~X11TestWindow();
  X11TestWindow(const X11TestWindow&) = delete;
  X11TestWindow& operator=(const X11TestWindow&) = delete;

  void* Handle() const;
  // The colour (0xRRGGBB) shown at a pixel of the window, children included.
  uint32_t Pixel(int x, int y) const;
  // Sends a left click (press and release, stamped with the time) to the embedded child window.
  void SendClick(int x, int y, unsigned long timeMs) const;
  // Sends one press or release of the left button to the embedded child window.
  void SendButton(int x, int y, bool press, unsigned long timeMs) const;
  // Sends a pointer move, with or without the left button held, to the embedded child window.
  void SendMotion(int x, int y, bool buttonHeld) const;
  // Sends the pointer entering or leaving the embedded child window: with `grab`, as a grab
  // taken (leaving) or released (entering) sends it, as a window manager does on every click.
  void SendCrossing(bool enter, bool grab, int x, int y) const;
  // Sizes the embedded child window as a host that lays out its own window does, and reads its
  // size.
  void ResizeEmbedded(int width, int height) const;
  void EmbeddedSize(int& width, int& height) const;
  // Sends a press of the key named as X names its keysym ("KP_Enter", "Escape") to the embedded
  // child window, as the X server does to the window holding the keyboard focus.
  void SendKey(const char* keysymName) const;
  // Gives the window the keyboard focus; which of the window and its embedded child holds it.
  void TakeFocus() const;
  bool HasFocus() const;
  bool EmbeddedHasFocus() const;
  // Moves the X server's pointer to a pixel of the window, and reads where it is.
  void WarpPointer(int x, int y) const;
  void PointerPosition(int& x, int& y) const;
  // Where a pixel of the window lies on the screen (a window manager may have moved it).
  void ScreenPosition(int x, int y, int& rootX, int& rootY) const;
  // Takes the window off the screen as a host hiding it does, or as a window manager iconifying
  // it does (with the iconic WM_STATE on it), and puts it back.
  void Withdraw() const;
  void Iconify() const;
  void Show() const;
  // Publishes a work area of `width` x `height` pixels on the root window (_NET_WORKAREA, for
  // every desktop up to the current one) as a window manager with panels does, until
  // RestoreWorkArea, or the end of this object, puts back what was there.
  void PublishWorkArea(int width, int height);
  void RestoreWorkArea();
  // Splits the screen into two monitors side by side (XRandR, as xrandr --setmonitor does): the
  // first, which holds this window, `leftWidth` x `leftHeight` pixels, the second the rest of the
  // screen's width. Until RestoreMonitors, or the end of this object. False when the X server
  // cannot.
  bool PublishMonitors(int leftWidth, int leftHeight);
  void RestoreMonitors();
  // Destroys the window (and with it the embedded one) as a host closing abruptly would.
  void Destroy();

private:
  struct Impl;
  explicit X11TestWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> mImpl;
};

} // namespace editortest

#pragma once
// The editor as a child window inside the host's X11 window. It keeps a back buffer at the
// window's pixel size, draws only what is dirty into it and copies that part to the window.
// It runs no event thread: the owner feeds it from the host's run loop (the X connection's
// file descriptor becomes readable, and a frame timer ticks). Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "IGraphics.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _XDisplay Display;

namespace iplug::igraphics {

class X11DropTarget;

class X11EditorWindow : public IGraphicsView {
public:
  // Opens its own connection to the X server and creates the child window of `parentWindow`.
  // Nullptr when there is no display or the parent is unusable.
  static std::unique_ptr<X11EditorWindow> Create(IGraphics& graphics, unsigned long parentWindow, float contentScale);
  ~X11EditorWindow() override;
  X11EditorWindow(const X11EditorWindow&) = delete;
  X11EditorWindow& operator=(const X11EditorWindow&) = delete;

  // The connection's file descriptor, for the host's run loop.
  int ConnectionFd() const;
  // Reads and handles every pending X event.
  void ProcessEvents();
  // Tooltip timing and redrawing what changed.
  void OnFrameTimer();
  // Size of the window in pixels.
  int PixelWidth() const;
  int PixelHeight() const;
  void SetContentScale(float contentScale);
  // Called after the window took a new size, so the owner can tell the host.
  void SetOnResized(std::function<void(int width, int height)> onResized) { mOnResized = std::move(onResized); }

  void OnGraphicsResized() override;
  void SetCursor(ECursor cursor) override;
  void HideCursor(bool hide, bool lock) override;
  std::string ChooserParentWindow() const override;

private:
  X11EditorWindow(IGraphics& graphics, Display* display, unsigned long window, unsigned long parent,
                  float contentScale);
  // Handles every event queued or waiting on the connection.
  void HandlePendingEvents();
  void UpdateKeyboardFocus();
  // Asks the host to give its window the editor's size, once at a time.
  void TellHostSize();
  void FollowHostSize(double nowMs);
  void FitIntoWorkArea();
  // Puts the keyboard focus back on the editor while it wants the keyboard.
  void ReclaimKeyboardFocus();
  // True when the host took its window off the screen other than by iconifying it (the editor's
  // window is no longer viewable).
  bool HostWindowWithdrawn() const;
  // True when the keyboard focus is on another window inside the host's top-level window.
  bool FocusWithinHostWindow() const;
  // The top-level window (a child of the root) holding `window`; 0 when it is gone.
  unsigned long TopLevelOf(unsigned long window) const;
  // The pointer really entered or left the window (at x, y in pixels).
  void OnPointerCrossed(bool inside, int x, int y, unsigned state);
  void CreateSurfaces();
  void DestroySurfaces();
  void Present(int x, int y, int w, int h);
  void RedrawDirty();
  float PointScale() const;

  IGraphics& mGraphics;
  Display* mDisplay;
  unsigned long mWindow;
  unsigned long mParent;
  bool mHasFocus = false;
  unsigned long mFocusBefore = 0; // the window that had the keyboard focus before the editor took it
  float mContentScale;
  cairo_surface_t* mWindowSurface = nullptr;
  cairo_surface_t* mBackBuffer = nullptr;
  std::function<void(int, int)> mOnResized;
  bool mHostSizeDue = false, mTellingHost = false;
  bool mRoomDue = true; // the desktop's room is read again at the next tick
  // The window's size as the X server last reported it, and how a difference from the drawing's
  // is being settled: since when, how often the host was asked again, and the drawing's size the
  // host was last seen to keep (no further scale is taken for it).
  int mShownWidth = 0, mShownHeight = 0;
  int mParentWidth = 0, mParentHeight = 0;
  double mMismatchSinceMs = -1.0;
  int mAsksAgain = 0;
  int mKeptWidth = 0, mKeptHeight = 0;
  bool mServingEvents = false;
  unsigned long mCursor = 0;
  // An empty cursor shown while a drag hides the pointer, and where the drag began.
  unsigned long mBlankCursor = 0;
  bool mCursorHidden = false;
  bool mPointerLocked = false;
  int mLockedX = 0, mLockedY = 0;

  // Pointer state between events.
  float mLastX = 0.f, mLastY = 0.f;
  unsigned mButtonsDown = 0;
  bool mPointerInside = false;
  unsigned long mLastPressTime = 0;
  int mLastPressX = -100, mLastPressY = -100;
  unsigned mLastPressButton = 0;

  // Files dropped from the desktop.
  std::unique_ptr<X11DropTarget> mDropTarget;
};

} // namespace iplug::igraphics

#pragma once
// Files dropped on the editor's window from the desktop, by the X drag-and-drop protocol (XDND,
// version 5). Every drag over the window is accepted as a copy so that its drop can be answered:
// a file URI's path goes to the drop function with the drop point, and so does a drop that
// carries no file (without a path). The source always hears whether the drop was taken.

#include <functional>

typedef union _XEvent XEvent; // Xlib names it so
typedef struct _XDisplay Display;

namespace iplug::igraphics {

class X11DropTarget {
public:
  // Takes a drop at a point in editor points, with the dropped file's path or null for a drop
  // that is not a file; true when it was taken.
  using DropFunc = std::function<bool(float x, float y, const char* path)>;

  // Marks `window` as a drop target.
  X11DropTarget(Display* display, unsigned long window, DropFunc drop);
  X11DropTarget(const X11DropTarget&) = delete;
  X11DropTarget& operator=(const X11DropTarget&) = delete;

  // Handles the event when it belongs to a drag; false for any other event. `pointScale` is the
  // window's pixels per editor point.
  bool HandleEvent(const XEvent& e, float pointScale);

private:
  void ReadOfferedTypes(const XEvent& enter);
  void SendStatus(bool accept) const;
  void SendFinished(bool taken);
  void Deliver(const XEvent& selection);

  Display* mDisplay;
  unsigned long mWindow;
  DropFunc mDrop;
  struct Atoms {
    unsigned long aware, enter, position, status, leave, drop, finished, selection, typeList, actionCopy, uriList,
        property;
  } mAtoms{};
  // The drag under way: its source window (0 when none), whether it offers files, where it is
  // in editor points, and whether the dropped data is awaited.
  unsigned long mSource = 0;
  bool mOffersFiles = false;
  float mX = 0.f, mY = 0.f;
  bool mAwaitingData = false;
};

} // namespace iplug::igraphics

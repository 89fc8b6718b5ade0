#pragma once
// Keeps the X errors of the editor's own connection away from the host. Xlib reports an error
// when it reads the answer, long after the request: a drawing sent just before the host
// destroyed its window fails at the next read, and Xlib's default handler ends the process.
// Only the editor reads its connection, and only inside its own calls, so each of those calls
// holds a scope: while it lasts, errors of the editor's connection are counted and dropped, and
// errors of any other connection go to the handler that was there before. The handler is put
// back when the scope ends, so none of the plug-in's code stays installed in the host.

typedef struct _XDisplay Display;

namespace iplug::igraphics {

class X11ErrorScope {
public:
  explicit X11ErrorScope(Display* display);
  ~X11ErrorScope();
  X11ErrorScope(const X11ErrorScope&) = delete;
  X11ErrorScope& operator=(const X11ErrorScope&) = delete;

  // Waits for the server's answers to everything sent so far; true when any request of the
  // connection failed since this scope began.
  bool SyncAndCheckFailed();

private:
  Display* mDisplay;
  Display* mOuterDisplay;
  unsigned long mErrorsAtStart;
};

} // namespace iplug::igraphics

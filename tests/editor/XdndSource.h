#pragma once
// A small XDND drag source of our own, on a connection of its own, standing in for a file
// manager: it finds the drop-aware window under a screen point the way file managers that look
// into embedded windows do (the deepest window marked XdndAware), drags there, drops, hands over
// the data when asked and reports what the target answered.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace editortest {

class XdndSource {
public:
  struct Result {
    bool targetFound = false;
    bool statusAccepted = false; // the target's last XdndStatus accepted the drag
    bool finished = false;       // the target sent XdndFinished
    bool dropTaken = false;      // ... saying it took the drop
  };

  // Nullptr when no X display opens.
  static std::unique_ptr<XdndSource> Open();
  ~XdndSource();
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;

  // Drags to the screen point offering `types` (MIME names) and drops there; `data` answers a
  // request for any of them. `pump` lets the target read its events; it runs between the steps
  // until each answer has come or a bound of attempts has passed.
  Result DragAndDrop(int rootX, int rootY, const std::vector<std::string>& types, const std::string& data,
                     const std::function<void()>& pump);

private:
  struct Impl;
  explicit XdndSource(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> mImpl;
};

// A window manager (openbox) started on the display for the life of the object, unless one is
// already running. Nullptr when none can be had.
class TestWindowManager {
public:
  static std::unique_ptr<TestWindowManager> Start();
  ~TestWindowManager();
  TestWindowManager(const TestWindowManager&) = delete;
  TestWindowManager& operator=(const TestWindowManager&) = delete;
  // Waits until the window manager has framed the top-level window.
  bool WaitUntilFramed(void* topLevelWindow) const;

private:
  TestWindowManager() = default;
  int mPid = 0; // 0 when the window manager was there before
  void* mDisplay = nullptr;
};

} // namespace editortest

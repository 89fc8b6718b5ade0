/*
 * Plays the source side of an Xdnd drag and drop on its own X connection, and can start a window
 * manager for tests. Open interns the protocol's atoms and creates an unmapped window to own
 * XdndSelection. DragAndDrop finds the deepest XdndAware window under a root point and sends
 * XdndEnter and XdndPosition, then waits for XdndStatus. It then either sends XdndLeave, or sends
 * XdndDrop and waits for XdndFinished, answering any data requests as they arrive. The caller's
 * pump runs between reads so the target can reply. TestWindowManager uses a window manager that
 * already owns WM_S0, or else spawns openbox and waits until openbox claims it.
 */
#include "XdndSource.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "ProgramSearch.h"

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX leaves it undeclared

namespace editortest {

namespace {

// Each wait in DragAndDrop gives up after 200 rounds of pumping and a 5 ms nap, about a second
// plus the time the pump itself takes.
constexpr int kAttempts = 200;
// The protocol version announced in the top byte of XdndEnter's first data word.
constexpr long kVersion = 5;

void Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

} // namespace

struct XdndSource::Impl {
  Display* display = nullptr;
  Window window = 0;
  Atom aware = 0, enter = 0, position = 0, status = 0, leave = 0, drop = 0, finished = 0, selection = 0, typeList = 0,
       actionCopy = 0;

  // With False the atom is created when it does not exist, so a name always gives the same atom on
  // this server.
  Atom Intern(const char* name) const { return XInternAtom(display, name, False); }

  // The deepest window under the point that is marked XdndAware.
  Window FindTarget(int rootX, int rootY) const {
    const Window root = DefaultRootWindow(display);
    Window w = root, target = 0;
    // The walk goes down from the root through XTranslateCoordinates' child result and keeps the
    // last window that carries an XdndAware atom; the root itself is never chosen.
    for (;;) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // Only the presence of one atom is checked; the version it holds is not read.
      if (w != root &&
          XGetWindowProperty(display, w, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
              Success &&
          data && count == 1)
        target = w;
      if (data) XFree(data);
      int x = 0, y = 0;
      Window child = 0;
      // The walk ends when no child lies under the point, or when the translation fails.
      if (!XTranslateCoordinates(display, root, w, rootX, rootY, &x, &y, &child) || !child) return target;
      w = child;
    }
  }

  void Send(Window target, Atom type, long l1, long l2, long l3, long l4) const {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = display;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    // Every Xdnd message carries the source window in data.l[0], here the unmapped window that
    // owns the selection.
    e.xclient.data.l[0] = static_cast<long>(window);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    // With an empty event mask and propagate False, the message goes to the client that created
    // the target window.
    XSendEvent(display, target, False, NoEventMask, &e);
    XSync(display, False);
  }

  // Answers a request for the dropped data.
  void Answer(const XSelectionRequestEvent& request, const std::string& data) const {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = request.property;
    // The property is written with format 8 and takes the requested target as its type, so the
    // bytes of data go out unchanged whatever type was asked for.
    XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XSync(display, False);
  }
};

std::unique_ptr<XdndSource> XdndSource::Open() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->display = display;
  // Never mapped: it owns the selection without lying under the pointer.
  impl->window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
  impl->aware = impl->Intern("XdndAware");
  impl->enter = impl->Intern("XdndEnter");
  impl->position = impl->Intern("XdndPosition");
  impl->status = impl->Intern("XdndStatus");
  impl->leave = impl->Intern("XdndLeave");
  impl->drop = impl->Intern("XdndDrop");
  impl->finished = impl->Intern("XdndFinished");
  impl->selection = impl->Intern("XdndSelection");
  impl->typeList = impl->Intern("XdndTypeList");
  impl->actionCopy = impl->Intern("XdndActionCopy");
  return std::unique_ptr<XdndSource>(new XdndSource(std::move(impl)));
}

XdndSource::XdndSource(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

XdndSource::~XdndSource() {
  XDestroyWindow(mImpl->display, mImpl->window);
  XCloseDisplay(mImpl->display);
}

XdndSource::Result XdndSource::DragAndDrop(int rootX, int rootY, const std::vector<std::string>& types,
                                           const std::string& data, const std::function<void()>& pump) {
  Impl& s = *mImpl;
  Result result;
  const Window target = s.FindTarget(rootX, rootY);
  if (!target) return result;
  result.targetFound = true;
  // The unmapped window takes XdndSelection, so the target's conversion request comes to this
  // connection, where await answers it.
  XSetSelectionOwner(s.display, s.selection, s.window, CurrentTime);
  std::vector<Atom> atoms;
  for (const std::string& type : types) atoms.push_back(s.Intern(type.c_str()));
  // XdndEnter has room for three types. With four or more, bit 0 of data.l[1] tells the target to
  // read XdndTypeList from the source window, and all three type slots are sent as 0.
  const bool manyTypes = atoms.size() > 3;
  if (manyTypes)
    XChangeProperty(s.display, s.window, s.typeList, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  auto typeAt = [&](size_t i) { return !manyTypes && i < atoms.size() ? static_cast<long>(atoms[i]) : 0L; };
  // The top byte holds version 5; with four or more types the word is (5 << 24) | 1.
  s.Send(target, s.enter, (kVersion << 24) | (manyTypes ? 1 : 0), typeAt(0), typeAt(1), typeAt(2));
  // The root point is packed with x in the high 16 bits and y in the low 16 bits: (100, 50) gives
  // 0x00640032. Copy is the only action offered.
  s.Send(target, s.position, 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime, static_cast<long>(s.actionCopy));

  // Reads the source's events until `done` says so, letting the target run in between.
  auto await = [&](const std::function<bool(const XEvent&)>& done) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      // The pump lets the target read and answer before the source reads its own queue.
      pump();
      XSync(s.display, False);
      while (XPending(s.display) > 0) {
        XEvent e;
        XNextEvent(s.display, &e);
        // Data requests are answered whichever event is awaited, so a target that fetches the data
        // early is still served.
        if (e.type == SelectionRequest) s.Answer(e.xselectionrequest, data);
        if (done(e)) return true;
      }
      Nap();
    }
    return false;
  };
  const bool answered = await([&](const XEvent& e) {
    if (e.type != ClientMessage || e.xclient.message_type != s.status) return false;
    // Bit 0 of data.l[1] in XdndStatus says whether the target accepts the drop.
    result.statusAccepted = (e.xclient.data.l[1] & 1) != 0;
    return true;
  });
  // A timeout and a refusal both end the drag with XdndLeave, and one more pump lets the target
  // see it.
  if (!answered || !result.statusAccepted) {
    s.Send(target, s.leave, 0, 0, 0, 0);
    pump();
    return result;
  }
  s.Send(target, s.drop, 0, CurrentTime, 0, 0);
  // This wait's result is not checked: finished stays false when no XdndFinished arrives in time.
  await([&](const XEvent& e) {
    if (e.type != ClientMessage || e.xclient.message_type != s.finished) return false;
    result.finished = true;
    // Bit 0 of data.l[1] in XdndFinished says whether the target took the drop.
    result.dropTaken = (e.xclient.data.l[1] & 1) != 0;
    return true;
  });
  return result;
}

std::unique_ptr<TestWindowManager> TestWindowManager::Start() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  std::unique_ptr<TestWindowManager> manager(new TestWindowManager());
  manager->mDisplay = display;
  const Atom wmSelection = XInternAtom(display, "WM_S0", False);
  // WM_S0 has an owner when a window manager already runs on screen 0; that one is used and no
  // process is spawned.
  if (XGetSelectionOwner(display, wmSelection) != None) return manager;
  const std::string openbox = iplug::desktop::FindProgramOnPath("openbox", iplug::desktop::ProcessSearchPath());
  if (openbox.empty()) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // openbox's standard output and error go to /dev/null, so its messages do not mix with the test
  // output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {openbox.c_str(), "--sm-disable", nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, openbox.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return nullptr;
  manager->mPid = pid;
  // Up to 2000 naps of 5 ms, about ten seconds, for openbox to claim WM_S0.
  for (int attempt = 0; attempt < 2000 && XGetSelectionOwner(display, wmSelection) == None; ++attempt) Nap();
  if (XGetSelectionOwner(display, wmSelection) == None) return nullptr;
  return manager;
}

TestWindowManager::~TestWindowManager() {
  // The blocking waitpid after SIGTERM makes sure the manager has exited before the connection
  // closes.
  if (mPid > 0) {
    kill(mPid, SIGTERM);
    waitpid(mPid, nullptr, 0);
  }
  if (mDisplay) XCloseDisplay(static_cast<Display*>(mDisplay));
}

// Waits up to about ten seconds, 2000 rounds of 5 ms. It succeeds once a window manager has
// reparented the window into a frame, so that its parent is no longer the root, and the window is
// viewable.
bool TestWindowManager::WaitUntilFramed(void* topLevelWindow) const {
  auto* display = static_cast<Display*>(mDisplay);
  const auto window = reinterpret_cast<Window>(topLevelWindow);
  for (int attempt = 0; attempt < 2000; ++attempt) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    const bool ok = XQueryTree(display, window, &root, &parent, &children, &count);
    if (children) XFree(children);
    XWindowAttributes attributes{};
    if (ok && parent != root && XGetWindowAttributes(display, window, &attributes) &&
        attributes.map_state == IsViewable)
      return true;
    Nap();
  }
  return false;
}

} // namespace editortest

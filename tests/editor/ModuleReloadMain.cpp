// Hosts unload a module and load it again when they rescan or reopen a project. This program is
// such a host, and nothing else: it links none of the libraries the plug-in's editor loads, so
// they come and go with the module as they do in a real host. Twenty times it loads the bundle
// through its entry points, opens the editor in a window of its own, closes it and unloads the
// bundle. Libraries that register process-wide types (librsvg's) must survive this.
// Usage: ferrolith-module-reload BUNDLE   (an X display is needed; without one the program
// skips with code 77 unless FERROLITH_REQUIRE_X11=1)

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "HostedPlugin.h"
#include "Vst3Module.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace {

using namespace Steinberg;

constexpr int kCycles = 20;
constexpr int kSkipped = 77;

// The host's side of the editor: its frame, with a run loop whose timers and event handler this
// program calls by hand.
class Frame final : public IPlugFrame, public Linux::IRunLoop {
public:
  tresult PLUGIN_API resizeView(IPlugView* /*view*/, ViewRect* /*newSize*/) override { return kResultOk; }
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor /*fd*/) override {
    events = handler;
    return kResultOk;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* /*handler*/) override {
    events = nullptr;
    return kResultOk;
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval /*ms*/) override {
    timers.push_back(handler);
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
    std::erase(timers, handler);
    return kResultOk;
  }
  tresult PLUGIN_API queryInterface(const TUID queryIid, void** obj) override {
    if (FUnknownPrivate::iidEqual(queryIid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(queryIid, FUnknown::iid)) {
      *obj = static_cast<IPlugFrame*>(this);
      return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(queryIid, Linux::IRunLoop::iid)) {
      *obj = static_cast<Linux::IRunLoop*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

  void Pump() {
    if (events) events->onFDIsSet(0);
    for (Linux::ITimerHandler* timer : std::vector<Linux::ITimerHandler*>(timers)) timer->onTimer();
  }

  Linux::IEventHandler* events = nullptr;
  std::vector<Linux::ITimerHandler*> timers;
};

// One cycle: load, open and draw the editor, close it, unload. False with `error` set.
bool Cycle(const std::string& bundle, Window parent, std::string& error) {
  std::unique_ptr<ferrolith::host::Vst3Module> module = ferrolith::host::Vst3Module::Load(bundle, error);
  if (!module) return false;
  PClassInfo2 info;
  if (!module->FindAudioModule(info)) {
    error = "no audio module class";
    return false;
  }
  std::unique_ptr<ferrolith::host::HostedPlugin> plugin =
      ferrolith::host::HostedPlugin::Create(module->Factory(), info.cid, nullptr, error);
  if (!plugin) return false;
  IPlugView* view = plugin->Controller()->createView(Vst::ViewType::kEditor);
  if (!view) {
    error = "no editor view";
    return false;
  }
  Frame frame;
  view->setFrame(&frame);
  const bool attached = view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) == kResultOk;
  if (attached) {
    for (int i = 0; i < 3; ++i) frame.Pump();
    view->removed();
  }
  view->setFrame(nullptr);
  view->release();
  if (!attached) error = "the editor did not open";
  return attached;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BUNDLE\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    const char* required = std::getenv("FERROLITH_REQUIRE_X11");
    if (required && std::string(required) == "1") {
      std::fprintf(stderr, "the X display in DISPLAY does not open\n");
      return 1;
    }
    std::printf("skipped: no X display (scripts/host-tests runs this under Xvfb)\n");
    return kSkipped;
  }
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1200, 900, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, False);
  int failures = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    std::string error;
    if (!Cycle(argv[1], parent, error)) {
      std::fprintf(stderr, "cycle %d: %s\n", cycle, error.c_str());
      ++failures;
    }
  }
  XDestroyWindow(display, parent);
  XCloseDisplay(display);
  std::printf("%d load, editor and unload cycles, %d failed\n", kCycles, failures);
  return failures == 0 ? 0 : 1;
}

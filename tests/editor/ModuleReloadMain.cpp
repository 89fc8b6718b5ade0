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

#include "HostedPlugin.h"
#include "TestFrame.h"
#include "Vst3Module.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace {

using namespace Steinberg;

constexpr int kCycles = 20;
constexpr int kSkipped = 77;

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
  editortest::TestFrame frame;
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

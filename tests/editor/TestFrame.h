#pragma once
// The host's side of an editor in the tests: its frame, recording the sizes asked for, and a run
// loop whose event handler and timers the test calls by hand.

#include <poll.h>

#include <vector>

#include "pluginterfaces/gui/iplugview.h"

namespace editortest {

using namespace Steinberg;

class TestFrame final : public IPlugFrame, public Linux::IRunLoop {
public:
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override {
    resizes.push_back(*newSize);
    return view->onSize(newSize);
  }
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override {
    events = handler;
    eventsFd = fd;
    return kResultOk;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override {
    if (events == handler) events = nullptr;
    return kResultOk;
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override {
    timers.push_back(handler);
    intervals.push_back(ms);
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
    std::erase(timers, handler);
    return kResultOk;
  }
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
      *obj = static_cast<Linux::IRunLoop*>(this);
      return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      *obj = static_cast<IPlugFrame*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

  void Pump() {
    if (events) events->onFDIsSet(0);
    Tick();
  }
  // The timers alone, as a run loop whose timer falls due.
  void Tick() {
    for (auto* t : std::vector<Linux::ITimerHandler*>(timers)) t->onTimer();
  }
  // As a host's run loop serves the handler: only while its descriptor has something to read.
  // False when it had nothing.
  bool ServeReadableDescriptor() {
    pollfd p{eventsFd, POLLIN, 0};
    if (!events || poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return false;
    events->onFDIsSet(eventsFd);
    return true;
  }

  Linux::IEventHandler* events = nullptr;
  Linux::FileDescriptor eventsFd = -1;
  std::vector<Linux::ITimerHandler*> timers;
  std::vector<Linux::TimerInterval> intervals;
  std::vector<ViewRect> resizes;
};

} // namespace editortest

/*
 * Supplies the host context. HostApplication reports its name, creates no objects, and hands out
 * the optional run loop on request. ManualRunLoop only collects timer handlers, ignoring their
 * intervals, and runs them when the caller fires it, so timer-driven plug-in code runs on the
 * caller's thread at chosen moments.
 */
#include "HostApplication.h"

#include <algorithm>

namespace ferrolith::host {

using namespace Steinberg;

void ManualRunLoop::Fire() {
  const auto timers = mTimers; // a timer may unregister itself
  for (auto* timer : timers) timer->onTimer();
}

// Accepted but not kept, so file descriptor handlers are never called.
tresult PLUGIN_API ManualRunLoop::registerEventHandler(Linux::IEventHandler* /*handler*/,
                                                       Linux::FileDescriptor /*fd*/) {
  return kResultOk;
}

tresult PLUGIN_API ManualRunLoop::unregisterEventHandler(Linux::IEventHandler* /*handler*/) { return kResultOk; }

tresult PLUGIN_API ManualRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval /*ms*/) {
  if (!handler) return kInvalidArgument;
  // No duplicate check: a handler registered twice fires twice per Fire, and one unregisterTimer
  // removes one entry.
  mTimers.push_back(handler);
  return kResultOk;
}

tresult PLUGIN_API ManualRunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
  const auto it = std::find(mTimers.begin(), mTimers.end(), handler);
  if (it == mTimers.end()) return kResultFalse;
  mTimers.erase(it);
  return kResultOk;
}

tresult PLUGIN_API ManualRunLoop::queryInterface(const TUID queryIid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(queryIid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual(queryIid, FUnknown::iid)) {
    *obj = static_cast<Linux::IRunLoop*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API HostApplication::getName(Vst::String128 name) {
  size_t i = 0;
  // At most 127 units leave room for the terminator in the 128-unit buffer; each byte becomes one
  // unit as it is.
  for (; i < mName.size() && i < 127; ++i) name[i] = static_cast<Vst::TChar>(static_cast<unsigned char>(mName[i]));
  name[i] = 0;
  return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID /*cid*/, TUID /*queryIid*/, void** obj) {
  if (obj) *obj = nullptr;
  return kNotImplemented;
}

tresult PLUGIN_API HostApplication::queryInterface(const TUID queryIid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(queryIid, Vst::IHostApplication::iid) ||
      FUnknownPrivate::iidEqual(queryIid, FUnknown::iid)) {
    *obj = static_cast<Vst::IHostApplication*>(this);
    return kResultOk;
  }
  if (mRunLoop && FUnknownPrivate::iidEqual(queryIid, Linux::IRunLoop::iid)) {
    // A reference is added as queryInterface requires, though the shown run loop counts none.
    mRunLoop->addRef();
    *obj = mRunLoop;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

} // namespace ferrolith::host

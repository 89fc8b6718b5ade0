#pragma once
// The host context our tools and tests give a plug-in: IHostApplication with a chosen name
// and, when asked for, a run loop whose timers the caller fires by hand.

#include <string>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

namespace ferrolith::host {

// A run loop without a thread: Fire() runs every registered timer once.
class ManualRunLoop final : public Steinberg::Linux::IRunLoop {
public:
  void Fire();
  size_t NTimers() const { return mTimers.size(); }

  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queryIid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  std::vector<Steinberg::Linux::ITimerHandler*> mTimers;
};

class HostApplication final : public Steinberg::Vst::IHostApplication {
public:
  // `runLoop` (may be null) is offered through queryInterface, as some hosts do.
  explicit HostApplication(std::string name, Steinberg::Linux::IRunLoop* runLoop = nullptr)
      : mName(std::move(name)), mRunLoop(runLoop) {}

  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID queryIid, void** obj) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queryIid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  std::string mName;
  Steinberg::Linux::IRunLoop* mRunLoop;
};

} // namespace ferrolith::host

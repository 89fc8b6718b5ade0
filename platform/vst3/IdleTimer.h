#pragma once
// The instance's 20 ms main-thread tick, driven by a timer on a run loop the host offers. Hosts
// offer Linux::IRunLoop on the host context, the component handler or an editor view's frame;
// the instance decides which one the timer runs on.

#include <functional>

#include "OwnedTimerHandler.h"

namespace iplug::vst3 {

class IdleTimer final : public OwnedTimerHandler {
public:
  // Who offered the run loop. The host context's and the component handler's last while the
  // instance is initialised; an editor frame's may be destroyed with the view.
  enum class Source { kNone, kHostContext, kComponentHandler, kEditorFrame };

  explicit IdleTimer(std::function<void()> tick) : mTick(std::move(tick)) {}
  ~IdleTimer() { Stop(); }
  IdleTimer(const IdleTimer&) = delete;
  IdleTimer& operator=(const IdleTimer&) = delete;

  // Runs the timer on the run loop that `provider` offers. A run loop it ran on before is left
  // only once the new one has taken the timer; the same run loop keeps its registration. False,
  // with nothing changed, when `provider` offers no run loop or the run loop refuses.
  bool RunOn(Steinberg::FUnknown* provider, Source source, int intervalMs);
  void Stop();
  Source GetSource() const { return mSource; }
  // Whether the timer runs on the run loop that `provider` (as given to RunOn) offered.
  bool RunsOn(const Steinberg::FUnknown* provider) const { return mRunLoop && provider == mProvider; }

  void PLUGIN_API onTimer() override { mTick(); }

private:
  std::function<void()> mTick;
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
  const Steinberg::FUnknown* mProvider = nullptr; // compared only, never called
  Source mSource = Source::kNone;
};

} // namespace iplug::vst3

#pragma once
// The instance's 20 ms main-thread tick, driven by a timer on the host's run loop. The run loop
// comes from the host context when it offers one, else from the editor's frame while an editor
// view is attached.

#include <functional>

#include "pluginterfaces/gui/iplugview.h"

namespace iplug::vst3 {

class IdleTimer final : public Steinberg::Linux::ITimerHandler {
public:
  enum class Source { kNone, kHostContext, kEditorFrame };

  explicit IdleTimer(std::function<void()> tick) : mTick(std::move(tick)) {}
  ~IdleTimer() { Stop(); }
  IdleTimer(const IdleTimer&) = delete;
  IdleTimer& operator=(const IdleTimer&) = delete;

  // Registers with the run loop that `provider` offers; false when it offers none or refuses.
  // A timer already running keeps its run loop.
  bool Start(Steinberg::FUnknown* provider, Source source, int intervalMs);
  void Stop();
  Source GetSource() const { return mSource; }

  void PLUGIN_API onTimer() override { mTick(); }

  // The timer lives inside its owner: references are not counted.
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queryIid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  std::function<void()> mTick;
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
  Source mSource = Source::kNone;
};

} // namespace iplug::vst3

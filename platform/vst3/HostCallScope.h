#pragma once
// One call of the host into the instance or its view, from its start to its return, on any
// thread. While such a call is on any thread's stack the instance never calls the host back: a
// host may hold a lock of its own around the call (Ardour loads its presets so) and would wait
// for itself. What the call finds for the host (a changed latency, values to re-read, edits)
// waits until no call is on any stack: for the next tick of the host's run loop, the start of
// a later call that serves pending notices, or the plug-in's notifier thread (HostNotifier.h),
// whichever comes first.

#include "IPlugVST3.h"

namespace iplug::vst3 {

class PlugInstance;

class HostCallScope {
public:
  enum class Kind {
    kPlain,
    // May send what earlier calls left pending before it starts, when the host offers no run
    // loop and no other call is on any stack.
    kServing,
    // process(): counted only on the main thread (offline renderers, our own tools), since the
    // audio thread's blocks never call the host and run beside everything else.
    kProcess,
  };

  explicit HostCallScope(PlugInstance& instance, Kind kind = Kind::kPlain);
  // A call into the editor view, which knows only the plug-in object.
  explicit HostCallScope(iplug::IPlugVST3& plug, Kind kind = Kind::kPlain);
  ~HostCallScope();
  HostCallScope(const HostCallScope&) = delete;
  HostCallScope& operator=(const HostCallScope&) = delete;

private:
  PlugInstance* mInstance; // null when the call is not counted (process() off the main thread, no instance)
};

} // namespace iplug::vst3

#pragma once
// One call of the host into the instance or its view, from its start to its return. While such
// a call is on the stack the instance never calls the host back: a host may hold a lock of its
// own around the call (Ardour loads its presets so) and would wait for itself. What the call
// finds for the host (a changed latency, values to re-read, edits) waits for the next
// main-thread tick, or, when the host offers no run loop, for the start of a later call that
// serves pending notices.

#include "IPlugVST3.h"

namespace iplug::vst3 {

class PlugInstance;

class HostCallScope {
public:
  // Whether the call may send what earlier calls left pending before it starts, when the host
  // offers no run loop for the idle tick.
  enum class Serves { kNo, kYes };

  explicit HostCallScope(PlugInstance& instance, Serves serves = Serves::kNo);
  // A call into the editor view, which knows only the plug-in object.
  explicit HostCallScope(iplug::IPlugVST3& plug, Serves serves = Serves::kNo);
  ~HostCallScope();
  HostCallScope(const HostCallScope&) = delete;
  HostCallScope& operator=(const HostCallScope&) = delete;

private:
  PlugInstance* mInstance; // null when the call is not counted (another thread, no instance)
};

} // namespace iplug::vst3

#pragma once
// The plug-in's own thread that tells hosts what their calls left pending when no run loop of
// theirs does it: one thread for the whole process, started when the first instance registers
// and never stopped (the binary is never unloaded). Every 5 ms it lets each registered
// instance send what waits (PlugInstance::ServeFromNotifier), which the instance does only
// while no host call into it is on any thread's stack and no run loop of the host ticks for it.
//
// It keeps a reference to an instance while it serves it, taken only from an instance still
// alive, so an instance is never destroyed under it; an instance unregisters when terminated
// and when destroyed.

namespace iplug::vst3 {

class PlugInstance;

namespace host_notifier {

inline constexpr int kIntervalMs = 5;

// Main thread (initialize); starts the thread when first needed.
void Register(PlugInstance& instance);
// Any thread; the notifier takes no new reference to the instance afterwards.
void Unregister(PlugInstance& instance);

} // namespace host_notifier

} // namespace iplug::vst3

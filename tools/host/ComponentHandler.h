#pragma once
// The host's side of the edit controller: records what the plug-in asks of it, on whatever
// thread the plug-in asks (its notifier thread among them).

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace ferrolith::host {

class ComponentHandler final : public Steinberg::Vst::IComponentHandler {
public:
  struct Edit {
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value;
  };
  enum class Call { kBegin, kPerform, kEnd };
  struct EditCall {
    Call call;
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value; // performEdit only
  };

  // Written under `mutex`; read them directly once the plug-in has nothing left to send, else
  // through Locked or WaitFor.
  std::vector<Steinberg::int32> restartFlags;
  std::vector<Edit> edits;     // the performEdits
  std::vector<EditCall> calls; // begin, perform and end, in order
  // The host's own call into the plug-in that is on the stack, as the host marks it
  // (HostCallMark); 0 when none. Every callback records it in `heardIn`: a non-zero mark is a
  // callback that re-entered the host.
  std::atomic<int> callOnStack{0};
  std::vector<int> heardIn;
  mutable std::mutex mutex;

  // Copies of the records, and their clearing, under the lock.
  std::vector<Steinberg::int32> RestartFlags() const {
    const std::lock_guard lock(mutex);
    return restartFlags;
  }
  std::vector<EditCall> Calls() const {
    const std::lock_guard lock(mutex);
    return calls;
  }
  void Forget() {
    const std::lock_guard lock(mutex);
    restartFlags.clear();
    edits.clear();
    calls.clear();
    heardIn.clear();
  }

  // `hook` is called at every restartComponent, on the thread the plug-in calls it from, before
  // the call is recorded.
  void OnRestart(std::function<void(Steinberg::int32)> hook) {
    const std::lock_guard lock(mutex);
    mOnRestart = std::move(hook);
  }

  // `read` applied to the records under the lock.
  template <typename Read>
  auto Locked(Read read) const {
    const std::lock_guard lock(mutex);
    return read(*this);
  }
  // Whether `done` (applied under the lock) came true within `timeout`.
  template <typename Done>
  bool WaitFor(Done done, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (Locked(done)) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override {
    const std::lock_guard lock(mutex);
    heardIn.push_back(callOnStack);
    calls.push_back({Call::kBegin, id, 0.0});
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override {
    const std::lock_guard lock(mutex);
    heardIn.push_back(callOnStack);
    edits.push_back({id, value});
    calls.push_back({Call::kPerform, id, value});
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override {
    const std::lock_guard lock(mutex);
    heardIn.push_back(callOnStack);
    calls.push_back({Call::kEnd, id, 0.0});
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override {
    std::function<void(Steinberg::int32)> hook;
    {
      const std::lock_guard lock(mutex);
      hook = mOnRestart;
    }
    if (hook) hook(flags);
    const std::lock_guard lock(mutex);
    heardIn.push_back(callOnStack);
    restartFlags.push_back(flags);
    return Steinberg::kResultOk;
  }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queryIid, void** obj) override {
    if (!obj) return Steinberg::kInvalidArgument;
    if (Steinberg::FUnknownPrivate::iidEqual(queryIid, IComponentHandler::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(queryIid, FUnknown::iid)) {
      *obj = static_cast<IComponentHandler*>(this);
      return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  std::function<void(Steinberg::int32)> mOnRestart;
};

// Marks a call of the host into the plug-in, from its start to its return, with a non-zero
// `mark`; calls nest as the host makes them.
class HostCallMark {
public:
  HostCallMark(ComponentHandler& handler, int mark) : mHandler(handler), mOuter(handler.callOnStack.load()) {
    handler.callOnStack = mark;
  }
  ~HostCallMark() { mHandler.callOnStack = mOuter; }
  HostCallMark(const HostCallMark&) = delete;
  HostCallMark& operator=(const HostCallMark&) = delete;

private:
  ComponentHandler& mHandler;
  int mOuter;
};

} // namespace ferrolith::host

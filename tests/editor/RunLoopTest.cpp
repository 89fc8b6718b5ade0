// Where the instance's 20 ms main-thread tick runs, through the VST3 interfaces: hosts that offer
// a run loop on the host context, on the component handler (Ardour: only once its editor was
// built), on the editor's frame, or nowhere; and what the editor view leaves on its frame's run
// loop once it is removed or released. With an X display the view is attached to a real window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "HostApplication.h"
#include "HostedPlugin.h"
#include "PlugInstance.h"
#include "PluginFactory.h"
#include "X11TestWindow.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ferrolith::host::HostedPlugin;

// Timers registered with exactly this interval count as the idle tick; every other registration is
// treated as the view's.
constexpr Linux::TimerInterval kIdleTickMs = iplug::IPlugVST3::kIdleIntervalMs;

// A run loop that records what is registered on it and how often; Fire runs its idle ticks.
class RecordingRunLoop final : public Linux::IRunLoop {
public:
  // More than one here would mean the idle tick was registered twice on the same loop.
  int NIdleTicks() const {
    return static_cast<int>(
        std::count_if(mTimers.begin(), mTimers.end(), [](const Timer& t) { return t.ms == kIdleTickMs; }));
  }
  // Registrations other than the idle tick: the view's X events and frame timer.
  size_t NViewRegistrations() const {
    // Whatever remains after removing the idle ticks: event handlers plus other timers.
    return mEventHandlers.size() + mTimers.size() - static_cast<size_t>(NIdleTicks());
  }
  size_t NRegistrations() const { return mEventHandlers.size() + mTimers.size(); }
  int NRegisterCalls() const { return mRegisterCalls; }
  int NUnregisterCalls() const { return mUnregisterCalls; }
  void FireIdleTicks() {
    // Iterates over a copy, because onTimer may register or unregister on this loop while the list
    // is being walked.
    const auto timers = mTimers;
    for (const Timer& t : timers)
      if (t.ms == kIdleTickMs) t.handler->onTimer();
  }

  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor) override {
    // The call counters only ever grow, so they still show a registration that was later removed.
    ++mRegisterCalls;
    mEventHandlers.push_back(handler);
    return kResultOk;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override {
    ++mUnregisterCalls;
    // Removes every entry for the handler; kResultFalse if it was not registered.
    return std::erase(mEventHandlers, handler) > 0 ? kResultOk : kResultFalse;
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override {
    ++mRegisterCalls;
    mTimers.push_back({handler, ms});
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
    ++mUnregisterCalls;
    return std::erase_if(mTimers, [handler](const Timer& t) { return t.handler == handler; }) > 0 ? kResultOk
                                                                                                  : kResultFalse;
  }
  // Answers only to IRunLoop and FUnknown.
  tresult PLUGIN_API queryInterface(const TUID queryIid, void** obj) override {
    if (FUnknownPrivate::iidEqual(queryIid, Linux::IRunLoop::iid) ||
        FUnknownPrivate::iidEqual(queryIid, FUnknown::iid)) {
      *obj = static_cast<Linux::IRunLoop*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  // Reference counts are fixed at 1 because the fixture owns the loop for the whole test.
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

private:
  struct Timer {
    Linux::ITimerHandler* handler;
    Linux::TimerInterval ms;
  };
  std::vector<Timer> mTimers;
  std::vector<Linux::IEventHandler*> mEventHandlers;
  int mRegisterCalls = 0;
  int mUnregisterCalls = 0;
};

// When a host object answers Linux::IRunLoop.
enum class Offers { kNever, kAlways, kOnceEditorBuilt };

// A component handler that is also a plug-in frame, as in Ardour; a test may use two of them,
// one in each role. Records the restart requests.
class HostObject final : public IComponentHandler, public IPlugFrame {
public:
  HostObject(Offers offers, RecordingRunLoop& loop) : mOffers(offers), mLoop(loop) {}

  // Set by the test's build step; it switches on the kOnceEditorBuilt offer.
  bool editorBuilt = false;

  bool HeardLatencyChange() const {
    const std::lock_guard lock(mMutex);
    return std::any_of(mRestartFlags.begin(), mRestartFlags.end(), [](int32 f) { return (f & kLatencyChanged) != 0; });
  }
  // Without a run loop the plug-in's notifier thread may be the one that tells.
  bool AwaitLatencyChange() const {
    // Polls once a millisecond for up to five seconds, because the report may come from another
    // thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!HeardLatencyChange()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Clears the flags before each check, so an earlier latency report cannot satisfy a later one.
  void Forget() {
    const std::lock_guard lock(mMutex);
    mRestartFlags.clear();
  }

  tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
  tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
  tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
  // May be called from the plug-in's notifier thread, hence the lock.
  tresult PLUGIN_API restartComponent(int32 flags) override {
    const std::lock_guard lock(mMutex);
    mRestartFlags.push_back(flags);
    return kResultOk;
  }
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override { return view->onSize(newSize); }

  tresult PLUGIN_API queryInterface(const TUID queryIid, void** obj) override {
    // The offer is evaluated at each query, so the same object starts answering IRunLoop once
    // editorBuilt becomes true.
    const bool offers = mOffers == Offers::kAlways || (mOffers == Offers::kOnceEditorBuilt && editorBuilt);
    if (offers && FUnknownPrivate::iidEqual(queryIid, Linux::IRunLoop::iid)) {
      *obj = static_cast<Linux::IRunLoop*>(&mLoop);
      return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(queryIid, IComponentHandler::iid) ||
        FUnknownPrivate::iidEqual(queryIid, FUnknown::iid)) {
      *obj = static_cast<IComponentHandler*>(this);
      return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(queryIid, IPlugFrame::iid)) {
      *obj = static_cast<IPlugFrame*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

private:
  Offers mOffers;
  RecordingRunLoop& mLoop;
  mutable std::mutex mMutex;
  std::vector<int32> mRestartFlags;
};

// Where a phase expects the idle tick: on none of the loops, or on the context's, the handler's or
// the frame's loop.
enum class Tick { kNowhere, kHostContext, kHandler, kFrame };

struct HostCase {
  const char* name;
  bool contextOffers;
  Offers handlerOffers;
  Offers frameOffers;
  bool frameIsHandler; // one object in both roles, one run loop
  // Whether editorBuilt is set before setFrame and attach, or only after attaching.
  bool builtBeforeFrame;
  // Expected tick location before the view exists, while it is attached, and after it is removed
  // or released.
  Tick beforeView, withView, afterView;
};

// In the last case the tick starts on the frame's loop while the view lives, then moves to the
// handler's loop once that one is offered.
const HostCase kHostCases[] = {
    {"no run loop anywhere", false, Offers::kNever, Offers::kNever, false, true, Tick::kNowhere, Tick::kNowhere,
     Tick::kNowhere},
    {"host context", true, Offers::kAlways, Offers::kAlways, false, true, Tick::kHostContext, Tick::kHostContext,
     Tick::kHostContext},
    {"Ardour: handler and frame once the editor was built", false, Offers::kOnceEditorBuilt, Offers::kOnceEditorBuilt,
     true, true, Tick::kNowhere, Tick::kHandler, Tick::kHandler},
    {"component handler", false, Offers::kAlways, Offers::kAlways, false, true, Tick::kHandler, Tick::kHandler,
     Tick::kHandler},
    {"editor frame only", false, Offers::kNever, Offers::kAlways, false, true, Tick::kNowhere, Tick::kFrame,
     Tick::kNowhere},
    {"frame, then the handler once the editor was built", false, Offers::kOnceEditorBuilt, Offers::kAlways, false,
     false, Tick::kNowhere, Tick::kFrame, Tick::kHandler},
};

enum class Closing { kRemovedThenReleased, kReleasedWithoutRemoved };

// Gives gtest readable names for the parameters in failure messages.
void PrintTo(const HostCase& host, std::ostream* os) { *os << host.name; }
void PrintTo(Closing closing, std::ostream* os) {
  *os << (closing == Closing::kRemovedThenReleased ? "removed, then released" : "released without removed");
}

struct RunLoopTest : ::testing::TestWithParam<std::tuple<HostCase, Closing>> {
  void SetUp() override {
    // Class 0 of the factory is the one instantiated; its cid is copied for HostedPlugin::Create.
    factory = iplug::vst3::PluginFactory::Acquire();
    PClassInfo info;
    ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
    std::memcpy(cid, info.cid, sizeof(TUID));
  }
  void TearDown() override { factory->release(); }

  RecordingRunLoop* LoopOf(Tick tick) {
    switch (tick) {
      case Tick::kHostContext: return &contextLoop;
      case Tick::kHandler: return &handlerLoop;
      // frameLoop may point at handlerLoop when one object plays both roles.
      case Tick::kFrame: return frameLoop;
      default: return nullptr;
    }
  }

  // The tick runs on `expected` alone, and a latency found off the main thread reaches the
  // host when it fires (or, with no run loop, from the notifier or at the host's next
  // main-thread call, whichever comes first).
  void ExpectTickOn(Tick expected, HostedPlugin& plugin, HostObject& handler, int latency) {
    // Exactly one idle tick on the expected loop and none on the others; for kNowhere the loop is
    // null, so all three must be empty.
    RecordingRunLoop* loop = LoopOf(expected);
    for (RecordingRunLoop* each : {&contextLoop, &handlerLoop, frameLoop})
      EXPECT_EQ(each->NIdleTicks(), each == loop ? 1 : 0);
    handler.Forget();
    // The latency is set on another thread and joined, so the change is found off the main thread;
    // each phase uses a new value (100, 200, 300, 400), so each one is a real change.
    std::thread audio([&] { Instance(plugin).Plug().SetLatency(latency); });
    audio.join();
    if (loop) {
      // Firing the tick must deliver restartComponent synchronously, so the check comes straight
      // after it.
      loop->FireIdleTicks();
      EXPECT_TRUE(handler.HeardLatencyChange());
    } else {
      // With no loop, a main-thread call from the host or the notifier thread must deliver the
      // report; AwaitLatencyChange waits for whichever comes first.
      plugin.Component()->setActive(false);
      EXPECT_TRUE(handler.AwaitLatencyChange());
    }
  }
  static iplug::vst3::PlugInstance& Instance(const HostedPlugin& plugin) {
    // Relies on the component being the PlugInstance itself.
    return *static_cast<iplug::vst3::PlugInstance*>(plugin.Component());
  }

  IPluginFactory* factory = nullptr;
  TUID cid{};
  RecordingRunLoop contextLoop, handlerLoop, ownFrameLoop;
  // Points at the separate frame's loop unless the test sets it to handlerLoop.
  RecordingRunLoop* frameLoop = &ownFrameLoop;
};

TEST_P(RunLoopTest, IdleTickRunsOnTheLongestLivedRunLoopAndNothingStaysOnTheViewsFrame) {
  const auto& [host, closing] = GetParam();
  if (host.frameIsHandler) frameLoop = &handlerLoop;
  ferrolith::host::HostApplication context("Run Loop Test Host", host.contextOffers ? &contextLoop : nullptr);
  HostObject handler(host.handlerOffers, handlerLoop);
  // Built in every case, but left unused when the handler also serves as the frame.
  HostObject separateFrame(host.frameOffers, ownFrameLoop);
  HostObject& frame = host.frameIsHandler ? handler : separateFrame;
  std::string error;
  auto plugin = HostedPlugin::Create(factory, cid, &context, error);
  ASSERT_TRUE(plugin) << error;
  ASSERT_EQ(plugin->Controller()->setComponentHandler(&handler), kResultOk);
  {
    SCOPED_TRACE("before the editor");
    ExpectTickOn(host.beforeView, *plugin, handler, 100);
  }

  IPlugView* view = plugin->Controller()->createView(ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  // Sets both flags; in the shared case they are the same object.
  auto build = [&] { handler.editorBuilt = frame.editorBuilt = true; };
  if (host.builtBeforeFrame) build();
  ASSERT_EQ(view->setFrame(&frame), kResultOk);
  // Without an X display no window opens, and the attach and view-registration checks are skipped.
  auto window = editortest::X11TestWindow::Open(1200, 900);
  const bool frameOffersAtAttach =
      host.frameOffers == Offers::kAlways || (host.frameOffers == Offers::kOnceEditorBuilt && host.builtBeforeFrame);
  if (window) {
    ASSERT_EQ(view->attached(window->Handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    // The view's X events and frame timer.
    EXPECT_EQ(frameLoop->NViewRegistrations(), frameOffersAtAttach ? 2u : 0u);
  }
  if (!host.builtBeforeFrame) build();
  {
    SCOPED_TRACE("with the editor");
    ExpectTickOn(host.withView, *plugin, handler, 200);
  }

  if (closing == Closing::kRemovedThenReleased) {
    ASSERT_EQ(view->removed(), kResultOk);
    SCOPED_TRACE("after removed");
    // removed must take the view's handler and timer off the frame's loop.
    EXPECT_EQ(frameLoop->NViewRegistrations(), 0u);
    ExpectTickOn(host.afterView, *plugin, handler, 300);
  }
  const int registrations = frameLoop->NRegisterCalls();
  view->release();
  SCOPED_TRACE("after the view's release");
  EXPECT_EQ(frameLoop->NViewRegistrations(), 0u);
  // Unless the idle tick is meant to live on the frame's loop after the view, nothing at all may
  // remain there.
  if (frameLoop != LoopOf(host.afterView)) {
    EXPECT_EQ(frameLoop->NRegistrations(), 0u);
  }
  EXPECT_EQ(frameLoop->NRegisterCalls(), registrations);
  ExpectTickOn(host.afterView, *plugin, handler, 400);
  // Clearing the component handler must also take the idle tick off the handler's loop.
  ASSERT_EQ(plugin->Controller()->setComponentHandler(nullptr), kResultOk);
  EXPECT_EQ(handlerLoop.NRegistrations(), 0u);
}

// Every host case runs with both ways of closing the view.
INSTANTIATE_TEST_SUITE_P(Hosts, RunLoopTest,
                         ::testing::Combine(::testing::ValuesIn(kHostCases),
                                            ::testing::Values(Closing::kRemovedThenReleased,
                                                              Closing::kReleasedWithoutRemoved)),
                         [](const auto& param) {
                           std::string name = std::get<0>(param.param).name;
                           // Characters other than letters and digits become underscores, because
                           // gtest accepts only those in parameter names.
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           const bool removed = std::get<1>(param.param) == Closing::kRemovedThenReleased;
                           return name + (removed ? "_removed" : "_released");
                         });

} // namespace

// The host is never called back while one of its own calls into the plug-in is on the stack: a
// host may hold a lock around such a call (Ardour does around its preset loads) and would wait
// for itself. Every entry point that finds something for the host keeps it for the next tick
// of the host's run loop or, with no run loop, for the plug-in's notifier thread or the start
// of a later serving call, whichever comes first; exactly what was found is delivered, once.
// The host here marks each of its calls, and its component handler records the mark that was
// on the stack at every callback.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ByteStream.h"
#include "ComponentHandler.h"
#include "HostApplication.h"
#include "HostedPlugin.h"
#include "ParameterChangeList.h"
#include "PlugInstance.h"
#include "PluginFactory.h"
#include "TestPlug.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ferrolith::host::ByteStream;
using ferrolith::host::ComponentHandler;
using ferrolith::host::HostApplication;
using ferrolith::host::HostCallMark;
using ferrolith::host::HostedPlugin;
using ferrolith::host::ManualRunLoop;
using ferrolith::host::ParameterChangeList;
using Call = ComponentHandler::Call;

constexpr int kSetUp = 1;   // the host's calls before the one under test
constexpr int kFinding = 2; // the call under test
constexpr int kNext = 3;    // the host's next call, which serves when there is no run loop

// Long enough for the notifier (a sweep every 20 ms) to have sent whatever waited.
constexpr std::chrono::milliseconds kNotifierSettles{150};
// How long a test waits for a notice before it fails, on a loaded or sanitized build.
constexpr std::chrono::seconds kPatience{5};

constexpr double kLatency128 = 0.128; // the test plug-in's latency parameter: 1000 samples at 1

// One instance of the test plug-in with a host that marks its calls, with or without a run loop.
class Rig {
public:
  explicit Rig(bool runLoop) : mRunLoop(runLoop), mApp("Binding Test Host", runLoop ? &loop : nullptr) {
    mFactory = iplug::vst3::PluginFactory::Acquire();
    PClassInfo info;
    EXPECT_EQ(mFactory->getClassInfo(0, &info), kResultOk);
    std::string error;
    plugin = HostedPlugin::Create(mFactory, info.cid, &mApp, error);
    EXPECT_TRUE(plugin) << error;
  }
  ~Rig() {
    if (plugin) {
      plugin->Stop();
      plugin->Controller()->setComponentHandler(nullptr);
      plugin.reset();
    }
    mFactory->release();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Sets the handler and starts processing, then lets whatever that found reach the host.
  void SetUp() {
    {
      const HostCallMark mark(handler, kSetUp);
      plugin->Controller()->setComponentHandler(&handler);
      ASSERT_TRUE(plugin->Start(48000.0, 64, 2, false, false));
    }
    Tick(kSetUp);
    if (!mRunLoop) std::this_thread::sleep_for(kNotifierSettles);
    Forget();
  }
  // The tick of the run loop, or without one the host's next serving call (marked `mark`).
  void Tick(int mark) {
    if (mRunLoop) {
      loop.Fire();
      return;
    }
    const HostCallMark call(handler, mark);
    plugin->Processor()->setProcessing(true);
  }
  void Forget() { handler.Forget(); }
  size_t Heard() const {
    return handler.Locked([](const ComponentHandler& h) { return h.heardIn.size(); });
  }
  testplug::TestPlug& Plug() const {
    return dynamic_cast<testplug::TestPlug&>(static_cast<iplug::vst3::PlugInstance*>(plugin->Component())->Plug());
  }

  ManualRunLoop loop;
  ComponentHandler handler;
  std::unique_ptr<HostedPlugin> plugin;

private:
  bool mRunLoop;
  HostApplication mApp;
  IPluginFactory* mFactory = nullptr;
};

// A saved state of the test plug-in with `gain` and the latency parameter at `latency`.
std::vector<uint8_t> SavedState(double gain, double latency) {
  Rig source(false);
  source.plugin->Controller()->setParamNormalized(testplug::kGain, gain);
  source.plugin->Controller()->setParamNormalized(testplug::kLatency, latency);
  std::vector<uint8_t> state;
  EXPECT_TRUE(source.plugin->GetState(state));
  return state;
}

struct EntryCase {
  const char* name;
  // The call under test, made with the mark kFinding on the stack.
  std::function<void(Rig&)> call;
  int32 flags;                                   // what the tick must ask the host to re-read
  std::vector<ComponentHandler::EditCall> edits; // and the edits it must deliver
};

void SetStateOnBoth(Rig& rig, const std::vector<uint8_t>& state, bool controllerToo) {
  ByteStream component(state);
  EXPECT_EQ(rig.plugin->Component()->setState(&component), kResultOk);
  if (!controllerToo) return;
  ByteStream forController(state);
  EXPECT_EQ(rig.plugin->Controller()->setComponentState(&forController), kResultOk);
  ByteStream controller(state);
  EXPECT_EQ(rig.plugin->Controller()->setState(&controller), kResultOk);
}

// The plug-in finds a new latency when it prepares, as after a change it made meanwhile.
void AskForLatency(Rig& rig, double normalized) { rig.Plug().GetParam(testplug::kLatency)->SetNormalized(normalized); }

// The host's automation of the latency parameter, processed on an audio thread of its own,
// while none of the host's main-thread calls is on the stack (without a run loop the notifier
// may tell the host meanwhile).
void FindLatencyOnTheAudioThread(Rig& rig) {
  const HostCallMark betweenCalls(rig.handler, 0);
  std::thread audio([&] {
    ParameterChangeList changes;
    changes.Add(testplug::kLatency, 0, kLatency128);
    std::vector<std::vector<float>> none, out;
    EXPECT_EQ(rig.plugin->Process(none, out, 0, &changes), kResultOk);
  });
  audio.join();
}

const std::vector<EntryCase>& EntryCases() {
  static const std::vector<uint8_t> newLatency = SavedState(0.25, kLatency128);
  static const std::vector<uint8_t> sameLatency = SavedState(0.25, 0.0);
  static const std::vector<EntryCase> cases = {
      {"ComponentSetStateNewLatency", [](Rig& r) { SetStateOnBoth(r, newLatency, false); }, kLatencyChanged, {}},
      {"ComponentSetStateSameLatency", [](Rig& r) { SetStateOnBoth(r, sameLatency, false); }, 0, {}},
      {"ControllerSetStateNewLatency",
       [](Rig& r) {
         ByteStream stream(newLatency);
         EXPECT_EQ(r.plugin->Controller()->setState(&stream), kResultOk);
       },
       kLatencyChanged,
       {}},
      // Ardour's preset load: every call of it inside one lock of the host's, values read last.
      {"PresetLoadSequenceNewLatency",
       [](Rig& r) {
         SetStateOnBoth(r, newLatency, true);
         for (int i = 0; i < testplug::kNumParams; ++i) r.plugin->Controller()->getParamNormalized(ParamID(i));
       },
       kLatencyChanged,
       {}},
      {"PresetLoadSequenceSameLatency", [](Rig& r) { SetStateOnBoth(r, sameLatency, true); }, 0, {}},
      {"SetComponentStateAlone",
       [](Rig& r) {
         ByteStream stream(newLatency);
         EXPECT_EQ(r.plugin->Controller()->setComponentState(&stream), kResultOk);
       },
       0,
       {}},
      {"SetActiveNewLatency",
       [](Rig& r) {
         AskForLatency(r, kLatency128);
         EXPECT_EQ(r.plugin->Component()->setActive(true), kResultOk);
       },
       kLatencyChanged,
       {}},
      {"SetActiveSameLatency", [](Rig& r) { EXPECT_EQ(r.plugin->Component()->setActive(true), kResultOk); }, 0, {}},
      {"SetupProcessingNewLatency",
       [](Rig& r) {
         AskForLatency(r, kLatency128);
         ProcessSetup setup{kRealtime, kSample32, 128, 48000.0};
         EXPECT_EQ(r.plugin->Processor()->setupProcessing(setup), kResultOk);
       },
       kLatencyChanged,
       {}},
      {"SetupProcessingSameLatency",
       [](Rig& r) {
         ProcessSetup setup{kRealtime, kSample32, 128, 48000.0};
         EXPECT_EQ(r.plugin->Processor()->setupProcessing(setup), kResultOk);
       },
       0,
       {}},
      {"SetBusArrangements",
       [](Rig& r) {
         SpeakerArrangement arr = SpeakerArr::kStereo;
         EXPECT_EQ(r.plugin->Processor()->setBusArrangements(&arr, 1, &arr, 1), kResultTrue);
       },
       0,
       {}},
      {"InitializeAgain",
       [](Rig& r) {
         HostApplication other("Binding Test Host");
         EXPECT_EQ(r.plugin->Controller()->initialize(&other), kResultOk);
         EXPECT_EQ(r.plugin->Controller()->terminate(), kResultOk);
       },
       0,
       {}},
      {"SetParamNormalizedNewLatency",
       [](Rig& r) {
         EXPECT_EQ(r.plugin->Controller()->setParamNormalized(testplug::kLatency, kLatency128), kResultOk);
       },
       kLatencyChanged,
       {}},
      // The plug-in moves a linked parameter of its own when the host sets the mode.
      {"SetParamNormalizedLinkedEdit",
       [](Rig& r) { EXPECT_EQ(r.plugin->Controller()->setParamNormalized(testplug::kMode, 0.5), kResultOk); },
       0,
       {{Call::kBegin, testplug::kMix, 0.0}, {Call::kPerform, testplug::kMix, 0.5}, {Call::kEnd, testplug::kMix, 0.0}}},
      // Ardour sets every value its preset load changed from inside that load: a latency found
      // on the audio thread before waits for the tick all the same.
      {"SetParamNormalizedWithNoticePending",
       [](Rig& r) {
         FindLatencyOnTheAudioThread(r);
         EXPECT_EQ(r.plugin->Controller()->setParamNormalized(testplug::kGain, 0.5), kResultOk);
       },
       kLatencyChanged,
       {}},
      // A handler set again while a notice waits hears it only at the tick.
      {"SetComponentHandlerWithNoticePending",
       [](Rig& r) {
         FindLatencyOnTheAudioThread(r);
         r.plugin->Controller()->setComponentHandler(nullptr);
         r.plugin->Controller()->setComponentHandler(&r.handler);
       },
       kLatencyChanged,
       {}},
      {"CreateView",
       [](Rig& r) {
         if (IPlugView* view = r.plugin->Controller()->createView(ViewType::kEditor)) view->release();
       },
       0,
       {}},
  };
  return cases;
}

int CountWith(const std::vector<int32>& flags, int32 flag) {
  int n = 0;
  for (const int32 f : flags) n += (f & flag) != 0 ? 1 : 0;
  return n;
}

void ExpectHeardExactly(const ComponentHandler& handler, const EntryCase& c) {
  int32 all = 0;
  for (const int32 f : handler.restartFlags) all |= f;
  EXPECT_EQ(all, c.flags);
  EXPECT_EQ(CountWith(handler.restartFlags, kLatencyChanged), (c.flags & kLatencyChanged) != 0 ? 1 : 0);
  EXPECT_EQ(CountWith(handler.restartFlags, kParamValuesChanged), (c.flags & kParamValuesChanged) != 0 ? 1 : 0);
  ASSERT_EQ(handler.calls.size(), c.edits.size());
  for (size_t i = 0; i < c.edits.size(); ++i) {
    EXPECT_EQ(handler.calls[i].call, c.edits[i].call) << "edit " << i;
    EXPECT_EQ(handler.calls[i].id, c.edits[i].id) << "edit " << i;
    EXPECT_EQ(handler.calls[i].value, c.edits[i].value) << "edit " << i;
  }
}

size_t CallbacksExpected(const EntryCase& c) {
  return c.edits.size() + ((c.flags & kLatencyChanged) != 0 || (c.flags & kParamValuesChanged) != 0 ? 1 : 0);
}

// Makes the call under test inside its mark and expects nothing heard there. With a run loop
// its tick delivers; without one the notifier does or the host's next serving call (marked
// kNext), outside every call. Either way exactly once.
void FindThenDeliver(const EntryCase& c, bool runLoop) {
  Rig rig(runLoop);
  ASSERT_TRUE(rig.plugin);
  rig.SetUp();
  {
    const HostCallMark mark(rig.handler, kFinding);
    c.call(rig);
  }
  rig.handler.Locked([](const ComponentHandler& h) {
    for (const int mark : h.heardIn) EXPECT_NE(mark, kFinding) << "the host was called back inside its own call";
    return 0;
  });
  if (runLoop) {
    EXPECT_EQ(rig.Heard(), 0u) << "sent past a run loop that ticks";
    rig.Tick(0);
  } else {
    const size_t expected = CallbacksExpected(c);
    EXPECT_TRUE(
        rig.handler.WaitFor([&](const ComponentHandler& h) { return h.heardIn.size() >= expected; }, kPatience));
    rig.Tick(kNext);
    std::this_thread::sleep_for(kNotifierSettles);
  }
  rig.handler.Locked([&](const ComponentHandler& h) {
    for (const int mark : h.heardIn) EXPECT_TRUE(mark == 0 || mark == kNext) << "delivered inside call " << mark;
    ExpectHeardExactly(h, c);
    return 0;
  });
  rig.Forget();
  rig.Tick(kNext);
  if (!runLoop) std::this_thread::sleep_for(kNotifierSettles);
  EXPECT_EQ(rig.Heard(), 0u) << "a notice was delivered twice";
}

class HostReentry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(HostReentry, WithARunLoopNothingReachesTheHostInsideItsCallAndTheTickDeliversIt) {
  FindThenDeliver(GetParam(), true);
}

TEST_P(HostReentry, WithoutARunLoopTheNotifierOrTheNextServingCallDeliversIt) { FindThenDeliver(GetParam(), false); }

INSTANTIATE_TEST_SUITE_P(EntryPoints, HostReentry, ::testing::ValuesIn(EntryCases()),
                         [](const ::testing::TestParamInfo<EntryCase>& param) { return param.param.name; });

// The editor's own gestures come from an X event or a timer tick, with no call of the host on
// the stack: they reach the host at once, after any edit a host's call left for the tick.
TEST(HostReentryEditor, GesturesOutsideTheHostsCallsReachTheHostAtOnceInOrder) {
  Rig rig(true);
  ASSERT_TRUE(rig.plugin);
  rig.SetUp();
  {
    const HostCallMark mark(rig.handler, kFinding);
    rig.plugin->Controller()->setParamNormalized(testplug::kMode, 0.5);
  }
  EXPECT_TRUE(rig.handler.calls.empty());
  testplug::TestPlug& plug = rig.Plug();
  plug.BeginParameterGestureFromUI(testplug::kGain);
  plug.SetParameterFromUI(testplug::kGain, 0.75);
  plug.EndParameterGestureFromUI(testplug::kGain);
  const std::vector<std::pair<Call, ParamID>> expected = {
      {Call::kBegin, testplug::kMix},  {Call::kPerform, testplug::kMix},  {Call::kEnd, testplug::kMix},
      {Call::kBegin, testplug::kGain}, {Call::kPerform, testplug::kGain}, {Call::kEnd, testplug::kGain}};
  ASSERT_EQ(rig.handler.calls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rig.handler.calls[i].call, expected[i].first) << i;
    EXPECT_EQ(rig.handler.calls[i].id, expected[i].second) << i;
  }
  for (const int mark : rig.handler.heardIn) EXPECT_EQ(mark, 0);
  EXPECT_EQ(rig.handler.calls[4].value, 0.75);
}

// What a host's calls left waiting dies with the instance's initialisation: after terminate
// and a fresh initialise nothing of it reaches the host, by the tick or by the notifier. The
// run loop was fired just before, so the notifier leaves the instance to it meanwhile.
TEST(HostReentryLifetime, NothingWaitingSurvivesTerminate) {
  // The context of the second initialisation outlives the instance.
  ManualRunLoop loopAgain;
  HostApplication again("Binding Test Host", &loopAgain);
  Rig rig(true);
  ASSERT_TRUE(rig.plugin);
  rig.SetUp();
  {
    const HostCallMark mark(rig.handler, kFinding);
    EXPECT_EQ(rig.plugin->Controller()->setParamNormalized(testplug::kMode, 0.5), kResultOk); // a linked edit
    EXPECT_EQ(rig.plugin->Controller()->setParamNormalized(testplug::kLatency, kLatency128), kResultOk);
    EXPECT_EQ(rig.plugin->Component()->terminate(), kResultOk);
  }
  ASSERT_EQ(rig.plugin->Component()->initialize(&again), kResultOk);
  ASSERT_EQ(rig.plugin->Controller()->setComponentHandler(&rig.handler), kResultOk);
  loopAgain.Fire();
  std::this_thread::sleep_for(kNotifierSettles);
  loopAgain.Fire();
  EXPECT_EQ(rig.Heard(), 0u) << "a notice survived terminate";
}

// Edits kept while one component handler was set continue that handler's gestures: a handler
// set in its place hears none of them, while the restart flags wait for whichever is there.
TEST(HostReentryLifetime, EditsKeptForOneHandlerNeverReachTheNext) {
  Rig rig(true);
  ASSERT_TRUE(rig.plugin);
  rig.SetUp();
  ComponentHandler next;
  {
    const HostCallMark mark(rig.handler, kFinding);
    EXPECT_EQ(rig.plugin->Controller()->setParamNormalized(testplug::kMode, 0.5), kResultOk); // a linked edit
    EXPECT_EQ(rig.plugin->Controller()->setParamNormalized(testplug::kLatency, kLatency128), kResultOk);
    EXPECT_EQ(rig.plugin->Controller()->setComponentHandler(&next), kResultOk);
  }
  rig.loop.Fire();
  EXPECT_EQ(rig.Heard(), 0u);
  next.Locked([](const ComponentHandler& h) {
    EXPECT_TRUE(h.calls.empty()) << "edits kept for the handler before reached the next";
    EXPECT_EQ(h.restartFlags, std::vector<int32>{kLatencyChanged});
    return 0;
  });
  rig.plugin->Controller()->setComponentHandler(&rig.handler);
}

} // namespace

// The host is never called back while one of its own calls into the plug-in is on the stack: a
// host may hold a lock around such a call (Ardour does around its preset loads) and would wait
// for itself. Every entry point that finds something for the host keeps it for the next tick
// of the host's run loop or, with no run loop, for the start of a later serving call; the tick
// then delivers exactly what was found. The host here marks each of its calls, and its
// component handler records the mark that was on the stack at every callback.

#include <gtest/gtest.h>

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
  void Forget() {
    handler.restartFlags.clear();
    handler.calls.clear();
    handler.edits.clear();
    handler.heardIn.clear();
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

// The host's automation of the latency parameter, processed on an audio thread of its own.
void FindLatencyOnTheAudioThread(Rig& rig) {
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

// Makes the call under test inside its mark, expects nothing heard there, then lets the host's
// tick (with a run loop) or its next serving call (marked kNext, without) deliver it, once.
void FindThenDeliver(const EntryCase& c, bool runLoop) {
  Rig rig(runLoop);
  ASSERT_TRUE(rig.plugin);
  rig.SetUp();
  {
    const HostCallMark mark(rig.handler, kFinding);
    c.call(rig);
  }
  EXPECT_TRUE(rig.handler.heardIn.empty()) << "the host was called back inside its own call";
  const int deliveredIn = runLoop ? 0 : kNext;
  rig.Tick(deliveredIn);
  for (const int mark : rig.handler.heardIn) EXPECT_EQ(mark, deliveredIn) << "delivered inside another call";
  ExpectHeardExactly(rig.handler, c);
  rig.Forget();
  rig.Tick(deliveredIn);
  EXPECT_TRUE(rig.handler.heardIn.empty()) << "a notice was delivered twice";
}

class HostReentry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(HostReentry, WithARunLoopNothingReachesTheHostInsideItsCallAndTheTickDeliversIt) {
  FindThenDeliver(GetParam(), true);
}

TEST_P(HostReentry, WithoutARunLoopTheHostsNextServingCallDeliversItBeforeItStarts) {
  FindThenDeliver(GetParam(), false);
}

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

} // namespace

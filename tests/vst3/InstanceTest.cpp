// The binding linked into the test program, so that the tests can see what it called on the
// plug-in: order and origin of changes, hooks, host identification, threads and the idle tick.

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "ByteStream.h"
#include "ComponentHandler.h"
#include "HostApplication.h"
#include "HostedPlugin.h"
#include "ParameterChangeList.h"
#include "PlugInstance.h"
#include "PlugViewFactory.h"
#include "PluginFactory.h"
#include "TestPlug.h"
#include "pslextensions/ipslgainreduction.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ferrolith::host::ComponentHandler;
using ferrolith::host::HostApplication;
using ferrolith::host::HostedPlugin;
using ferrolith::host::ManualRunLoop;
using ferrolith::host::ParameterChangeList;
using testplug::TestPlug;

constexpr ParamID kBypassId = 65536;
// Long enough for the notifier (a sweep every 5 ms) to have sent whatever waited.
constexpr std::chrono::milliseconds kNotifierSettles{150};
// How long a test waits for a notice before it fails, on a loaded or sanitized build.
constexpr std::chrono::seconds kPatience{5};

class InstanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    factory = iplug::vst3::PluginFactory::Acquire();
    PClassInfo info;
    ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
    std::memcpy(cid, info.cid, sizeof(TUID));
  }
  void TearDown() override { factory->release(); }

  std::unique_ptr<HostedPlugin> Create(FUnknown* context) {
    std::string error;
    auto plugin = HostedPlugin::Create(factory, cid, context, error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
  }
  static iplug::vst3::PlugInstance& Instance(const HostedPlugin& plugin) {
    return *static_cast<iplug::vst3::PlugInstance*>(plugin.Component());
  }
  static TestPlug& Plug(const HostedPlugin& plugin) { return dynamic_cast<TestPlug&>(Instance(plugin).Plug()); }
  static tresult Flush(HostedPlugin& plugin, ParameterChangeList& changes) {
    std::vector<std::vector<float>> none, out;
    return plugin.Process(none, out, 0, &changes);
  }

  IPluginFactory* factory = nullptr;
  TUID cid{};
  HostApplication host{"Binding Test Host"};
};

// A frame that offers the host's run loop, as Linux hosts give it to an editor view.
class RunLoopFrame final : public IPlugFrame {
public:
  explicit RunLoopFrame(ManualRunLoop& loop) : mLoop(loop) {}
  tresult PLUGIN_API resizeView(IPlugView* /*view*/, ViewRect* /*newSize*/) override { return kResultOk; }
  tresult PLUGIN_API queryInterface(const TUID queryIid, void** obj) override {
    if (FUnknownPrivate::iidEqual(queryIid, Linux::IRunLoop::iid)) {
      *obj = &mLoop;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

private:
  ManualRunLoop& mLoop;
};

// A stream that reports failure on the read that reaches its end, though it delivers the bytes.
class FailingLastReadStream final : public ferrolith::host::ByteStream {
public:
  using ByteStream::ByteStream;
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    const tresult result = ByteStream::read(buffer, numBytes, numBytesRead);
    return result == kResultOk && numBytesRead && *numBytesRead < numBytes ? kResultFalse : result;
  }
};

TEST_F(InstanceTest, HostChangesReachThePluginInOrderWithTheirOffsets) {
  auto plugin = Create(&host);
  ASSERT_TRUE(plugin);
  ParameterChangeList changes;
  changes.Add(testplug::kGain, 0, 0.25);
  changes.Add(testplug::kGain, 5, 0.5);
  changes.Add(testplug::kMode, 3, 1.0);
  changes.Add(4711, 0, 1.0); // unknown: ignored
  ASSERT_EQ(Flush(*plugin, changes), kResultOk);
  const auto& seen = Plug(*plugin).changes;
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].paramIdx, testplug::kGain);
  EXPECT_EQ(seen[0].sampleOffset, 0);
  EXPECT_DOUBLE_EQ(seen[0].value, -12.0);
  EXPECT_EQ(seen[1].sampleOffset, 5);
  EXPECT_DOUBLE_EQ(seen[1].value, 0.0);
  EXPECT_EQ(seen[2].paramIdx, testplug::kMode);
  EXPECT_EQ(seen[2].sampleOffset, 3);
  for (const auto& c : seen) EXPECT_EQ(c.source, iplug::kHost);
}

TEST_F(InstanceTest, BypassHookRunsOncePerCrossingOfOneHalf) {
  auto plugin = Create(&host);
  ASSERT_TRUE(plugin);
  ParameterChangeList changes;
  for (double v : {0.5, 0.6, 0.8, 0.9, 0.3}) changes.Add(kBypassId, 0, v);
  ASSERT_EQ(Flush(*plugin, changes), kResultOk);
  EXPECT_EQ(Plug(*plugin).bypassChanges, 2);
  EXPECT_FALSE(Plug(*plugin).GetBypassed());
}

TEST_F(InstanceTest, ControllerBypassReachesTheEngineAtTheNextBlockAndIsStored) {
  auto plugin = Create(&host);
  ASSERT_TRUE(plugin);
  TestPlug& plug = Plug(*plugin);
  ASSERT_TRUE(plugin->Start(48000.0, 64, 2, false, false));
  std::vector<std::vector<float>> in(2, std::vector<float>(64, 0.1f)), out;
  struct Step {
    double told;
    bool bypassed;
    int hooks; // bypass hooks run so far
  };
  for (const auto& t : {Step{1.0, true, 1}, Step{0.8, true, 1}, Step{0.0, false, 2}}) {
    const bool before = plug.GetBypassed();
    ASSERT_EQ(plugin->Controller()->setParamNormalized(kBypassId, t.told), kResultOk);
    EXPECT_EQ(plug.GetBypassed(), before) << "the engine changes only at a block";
    ASSERT_EQ(plugin->Process(in, out, 64), kResultOk);
    EXPECT_EQ(plug.GetBypassed(), t.bypassed) << t.told;
    EXPECT_EQ(plug.bypassChanges, t.hooks) << t.told;
  }

  // Told while stopped: a state stored before the next block carries it, and so does the
  // controller of the instance it is restored into.
  ASSERT_EQ(plugin->Controller()->setParamNormalized(kBypassId, 1.0), kResultOk);
  std::vector<uint8_t> state;
  ASSERT_TRUE(plugin->GetState(state));
  auto restored = Create(&host);
  ASSERT_TRUE(restored);
  ASSERT_EQ(restored->SetState(state), kResultOk);
  EXPECT_EQ(restored->Controller()->getParamNormalized(kBypassId), 1.0);
  EXPECT_TRUE(Plug(*restored).GetBypassed());
}

TEST_F(InstanceTest, BypassAutomatedThroughProcessIsWhatTheControllerReads) {
  auto plugin = Create(&host);
  ASSERT_TRUE(plugin);
  for (double v : {1.0, 0.0}) {
    ParameterChangeList changes;
    changes.Add(kBypassId, 0, v);
    ASSERT_EQ(Flush(*plugin, changes), kResultOk);
    EXPECT_EQ(plugin->Controller()->getParamNormalized(kBypassId), v);
    EXPECT_EQ(Plug(*plugin).GetBypassed(), v > 0.5);
  }
}

TEST_F(InstanceTest, ProcessingSetUpReachesThePlugin) {
  auto plugin = Create(&host);
  ASSERT_TRUE(plugin);
  TestPlug& plug = Plug(*plugin);
  ASSERT_TRUE(plugin->Start(96000.0, 333, 2, true, true));
  EXPECT_EQ(plug.GetSampleRate(), 96000.0);
  EXPECT_EQ(plug.GetBlockSize(), 333);
  EXPECT_TRUE(plug.GetRenderingOffline());
  EXPECT_EQ(plug.resets, 1); // at the activation, not at the set-up before it
  EXPECT_EQ(plug.activeCalls, std::vector<bool>{true});
  plugin->Stop();
  EXPECT_EQ(plug.resets, 1);
  EXPECT_EQ(plug.stops, 2); // setProcessing(false), setActive(false)
  EXPECT_EQ(plug.activeCalls, (std::vector<bool>{true, false}));
  // A set-up made while active is prepared for at once.
  ASSERT_TRUE(plugin->Start(48000.0, 512, 2, false, false));
  ASSERT_EQ(plug.resets, 2);
  ProcessSetup whileActive{kRealtime, kSample32, 256, 44100.0};
  EXPECT_EQ(plugin->Processor()->setupProcessing(whileActive), kResultOk);
  EXPECT_EQ(plug.resets, 3);

  ProcessSetup badSize{kRealtime, 7, 512, 48000.0};
  EXPECT_EQ(plugin->Processor()->setupProcessing(badSize), kResultFalse);
}

// Rates far beyond any interface's are refused before anything is prepared for them; those
// interfaces offer (up to 768 kHz) and the validator's 1234567.8 Hz are taken.
TEST_F(InstanceTest, SampleRatesFarBeyondWhatInterfacesOfferAreRefused) {
  auto plugin = Create(&host);
  ASSERT_TRUE(plugin);
  TestPlug& plug = Plug(*plugin);
  const struct {
    double rate;
    tresult result;
  } cases[] = {
      {0.0, kResultFalse},
      {-48000.0, kResultFalse},
      {std::numeric_limits<double>::quiet_NaN(), kResultFalse},
      {std::numeric_limits<double>::infinity(), kResultFalse},
      {1536000.5, kResultFalse},
      {1e9, kResultFalse},
      {1536000.0, kResultOk},
      {1234567.8, kResultOk},
      {768000.0, kResultOk},
      {8000.0, kResultOk},
  };
  for (const auto& c : cases) {
    const int resets = plug.resets;
    ProcessSetup setup{kRealtime, kSample32, 512, c.rate};
    EXPECT_EQ(plugin->Processor()->setupProcessing(setup), c.result) << c.rate;
    if (c.result == kResultOk) EXPECT_EQ(plug.GetSampleRate(), c.rate);
    else EXPECT_EQ(plug.resets, resets) << c.rate << " prepared nothing";
  }
}

// The binding leaves the floating-point mode to the plug-in's processing, which flushes
// denormals once per block itself: the block sees the host's mode, and the host gets it back.
TEST_F(InstanceTest, BlocksRunInTheHostsFloatingPointMode) {
  auto plugin = Create(&host);
  ASSERT_TRUE(plugin);
  ASSERT_TRUE(plugin->Start(48000.0, 64, 2, false, false));
  const unsigned before = _mm_getcsr();
  std::vector<std::vector<float>> in(2, std::vector<float>(64, 0.1f)), out;
  ASSERT_EQ(plugin->Process(in, out, 64), kResultOk);
  EXPECT_EQ(Plug(*plugin).floatModeInBlock, before);
  EXPECT_EQ(_mm_getcsr(), before);
}

TEST_F(InstanceTest, InactiveInputBusIsSilentExceptForHostsThatIgnoreActivation) {
  for (const char* name : {"Binding Test Host", "Audacity"}) {
    HostApplication app(name);
    auto plugin = Create(&app);
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(plugin->Start(48000.0, 64, 2, false, false));
    plugin->Component()->activateBus(kAudio, kInput, 0, false);
    std::vector<std::vector<float>> in(2, std::vector<float>(64, 0.5f)), out;
    ASSERT_EQ(plugin->Process(in, out, 64), kResultOk);
    EXPECT_EQ(out[0][10], std::string(name) == "Audacity" ? 0.5f : 0.0f) << name;
  }
}

TEST_F(InstanceTest, RestoredStateIsAnnouncedToThePluginNotEchoedToTheHost) {
  auto source = Create(&host);
  auto target = Create(&host);
  ASSERT_TRUE(source && target);
  std::vector<uint8_t> state;
  ASSERT_TRUE(source->GetState(state));
  ComponentHandler handler;
  target->Controller()->setComponentHandler(&handler);
  ASSERT_EQ(target->SetState(state), kResultOk);
  const auto& seen = Plug(*target).changes;
  ASSERT_EQ(seen.size(), static_cast<size_t>(testplug::kNumParams));
  for (int i = 0; i < testplug::kNumParams; ++i) {
    EXPECT_EQ(seen[static_cast<size_t>(i)].paramIdx, i);
    EXPECT_EQ(seen[static_cast<size_t>(i)].source, iplug::kPresetRecall);
  }
  // The host restored the state and reads the values itself: it is not asked to, neither in
  // its call nor afterwards (with no run loop, from the notifier or at its next call).
  EXPECT_TRUE(handler.RestartFlags().empty());
  EXPECT_EQ(target->Component()->setActive(true), kResultOk);
  std::this_thread::sleep_for(kNotifierSettles);
  EXPECT_TRUE(handler.RestartFlags().empty());
  target->Controller()->setComponentHandler(nullptr);
}

TEST_F(InstanceTest, HostIsCalledOnlyOnTheMainThreadFromTheIdleTick) {
  ManualRunLoop loop;
  HostApplication app("Binding Test Host", &loop);
  auto plugin = Create(&app);
  ASSERT_TRUE(plugin);
  ASSERT_EQ(loop.NTimers(), 1u);
  ComponentHandler handler;
  plugin->Controller()->setComponentHandler(&handler);
  ASSERT_TRUE(plugin->Start(48000.0, 64, 2, false, false));
  std::vector<uint8_t> state;
  ASSERT_TRUE(plugin->GetState(state));
  // The run loop ticks: the notifier leaves the instance to it.
  loop.Fire();
  handler.Forget();

  // A state restore and a latency change on another thread: the latency waits for the main
  // thread's tick.
  std::thread other([&] {
    EXPECT_EQ(plugin->SetState(state), kResultOk);
    ParameterChangeList changes;
    changes.Add(testplug::kLatency, 0, 0.128); // 128 samples
    std::vector<std::vector<float>> none, out;
    EXPECT_EQ(plugin->Process(none, out, 0, &changes), kResultOk);
  });
  other.join();
  EXPECT_TRUE(handler.RestartFlags().empty());
  EXPECT_EQ(plugin->Processor()->getLatencySamples(), 128u);
  const int ticks = Plug(*plugin).idleTicks;
  loop.Fire();
  EXPECT_EQ(Plug(*plugin).idleTicks, ticks + 1);
  int32 all = 0;
  for (int32 f : handler.RestartFlags()) all |= f;
  EXPECT_EQ(all, kLatencyChanged);
  plugin->Controller()->setComponentHandler(nullptr);
}

// The latency found on the audio thread reaches a host without a run loop once, from the
// notifier or at its next main-thread call, whichever comes first.
TEST_F(InstanceTest, WithoutARunLoopTheNotifierOrTheHostsNextCallCarriesPendingRequests) {
  auto plugin = Create(&host); // the host context offers no run loop
  ASSERT_TRUE(plugin);
  ComponentHandler handler;
  plugin->Controller()->setComponentHandler(&handler);
  ASSERT_TRUE(plugin->Start(48000.0, 64, 2, false, false));
  std::thread audio([&] {
    ParameterChangeList changes;
    changes.Add(testplug::kLatency, 0, 0.128);
    std::vector<std::vector<float>> none, out;
    EXPECT_EQ(plugin->Process(none, out, 0, &changes), kResultOk);
  });
  audio.join();
  EXPECT_EQ(plugin->Component()->setActive(true), kResultOk);
  EXPECT_TRUE(handler.WaitFor([](const ComponentHandler& h) { return !h.restartFlags.empty(); }, kPatience));
  std::this_thread::sleep_for(kNotifierSettles);
  EXPECT_EQ(handler.RestartFlags(), std::vector<int32>{kLatencyChanged});
  plugin->Controller()->setComponentHandler(nullptr);
}

TEST_F(InstanceTest, SecondInitialiseAndTerminateAreTolerated) {
  ManualRunLoop loop;
  HostApplication app("Ardour 8", &loop);
  HostApplication other("WaveLab");
  auto plugin = Create(&app);
  ASSERT_TRUE(plugin);
  // Ardour initialises once per role; the second call changes nothing.
  EXPECT_EQ(plugin->Controller()->initialize(&other), kResultOk);
  EXPECT_EQ(Plug(*plugin).GetHost(), 28);
  EXPECT_EQ(loop.NTimers(), 1u);
  EXPECT_EQ(plugin->Controller()->terminate(), kResultOk);
  EXPECT_EQ(loop.NTimers(), 1u);
  EXPECT_EQ(plugin->Component()->terminate(), kResultOk);
  EXPECT_EQ(loop.NTimers(), 0u);
  EXPECT_EQ(plugin->Component()->initialize(&app), kResultOk); // for the destructor's terminate
}

TEST_F(InstanceTest, HostNameIsReadOnceAndBounded) {
  struct Case {
    std::string name;
    int code;
    size_t length;
  };
  const Case cases[] = {
      {"Ardour", 28, 6},
      {std::string(130, 'x') + "Ardour", 0, 127}, // the match lies beyond the kept part
      {"", 0, 0},
  };
  for (const auto& t : cases) {
    HostApplication app(t.name);
    auto plugin = Create(&app);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(Plug(*plugin).GetHost(), t.code) << t.name;
    EXPECT_EQ(Plug(*plugin).GetHostName().size(), t.length) << t.name;
  }
  auto anonymous = Create(nullptr);
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(Plug(*anonymous).GetHost(), iplug::IPluginBase::kHostUninit);
}

TEST_F(InstanceTest, EditorFrameRunsTheIdleTickWhenTheHostContextHasNoRunLoop) {
  auto plugin = Create(&host);
  ASSERT_TRUE(plugin);
  ManualRunLoop loop;
  RunLoopFrame frame(loop);
  iplug::vst3::OfferPlugViewFrame(Instance(*plugin).Plug(), &frame);
  ASSERT_EQ(loop.NTimers(), 1u);
  loop.Fire();
  EXPECT_EQ(Plug(*plugin).idleTicks, 1);
  iplug::vst3::WithdrawPlugViewFrame(Instance(*plugin).Plug(), &frame);
  EXPECT_EQ(loop.NTimers(), 0u);
}

TEST_F(InstanceTest, WaveLabsFailedLastReadStillCounts) {
  auto source = Create(&host);
  ASSERT_TRUE(source);
  std::vector<uint8_t> state;
  ASSERT_TRUE(source->GetState(state));
  ASSERT_NE(state.size() % 128, 0u); // the last piece is short
  for (const char* name : {"WaveLab Pro 12", "Binding Test Host"}) {
    HostApplication app(name);
    auto plugin = Create(&app);
    ASSERT_TRUE(plugin);
    FailingLastReadStream stream(state);
    const bool wavelab = std::string(name).find("WaveLab") != std::string::npos;
    EXPECT_EQ(plugin->Component()->setState(&stream), wavelab ? kResultOk : kResultFalse) << name;
  }
}

TEST_F(InstanceTest, ExtraInterfacesAnswerAsDocumented) {
  auto plugin = Create(&host);
  ASSERT_TRUE(plugin);
  Presonus::IGainReductionInfo* gr = nullptr;
  ASSERT_EQ(plugin->Component()->queryInterface(Presonus::IGainReductionInfo::iid, reinterpret_cast<void**>(&gr)),
            kResultOk);
  EXPECT_EQ(gr->getGainReductionValueInDb(), 0.0);
  gr->release();
  IMidiMapping* midi = nullptr;
  ASSERT_EQ(plugin->Component()->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&midi)), kResultOk);
  ParamID id = 0;
  EXPECT_EQ(midi->getMidiControllerAssignment(0, 0, 7, id), kResultFalse);
  midi->release();
  IProcessContextRequirements* req = nullptr;
  ASSERT_EQ(plugin->Component()->queryInterface(IProcessContextRequirements::iid, reinterpret_cast<void**>(&req)),
            kResultOk);
  EXPECT_NE(req->getProcessContextRequirements() & IProcessContextRequirements::kNeedTransportState, 0u);
  req->release();
  TUID controllerCid;
  EXPECT_EQ(plugin->Component()->getControllerClassId(controllerCid), kResultFalse);
}

TEST_F(InstanceTest, FailedConstructionLeavesNoObject) {
  testplug::FailNextConstruction(true);
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->createInstance(cid, IComponent::iid, &obj), kResultFalse);
  EXPECT_EQ(obj, nullptr);
}

} // namespace

namespace {

TEST_F(InstanceTest, OpenEditorIsSentValuesTheHostChangedAtTheNextTick) {
  ManualRunLoop loop;
  HostApplication app("Binding Test Host", &loop);
  auto plugin = Create(&app);
  ASSERT_TRUE(plugin);
  std::vector<std::pair<int, double>> sent;
  Plug(*plugin).SetParameterValueFeed([&](int idx, double value, bool normalized) {
    EXPECT_TRUE(normalized);
    sent.emplace_back(idx, value);
  });
  loop.Fire(); // the first tick shows every value
  EXPECT_EQ(sent.size(), static_cast<size_t>(testplug::kNumParams));
  sent.clear();
  ParameterChangeList changes;
  changes.Add(testplug::kGain, 0, 0.75);
  ASSERT_EQ(Flush(*plugin, changes), kResultOk);
  loop.Fire();
  EXPECT_EQ(sent, (std::vector<std::pair<int, double>>{{testplug::kGain, 0.75}}));
  sent.clear();
  loop.Fire();
  EXPECT_TRUE(sent.empty());
}

} // namespace

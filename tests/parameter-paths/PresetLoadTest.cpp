// A host loads a saved state of its own while it plays, the way Ardour loads its presets: the
// component's setState, the controller's setComponentState and setState, then every value read,
// all inside one lock of the host's. Nothing may reach the host inside that sequence (a callback
// there would wait for the host's lock for good); the ticks of its run loop then tell it of the
// new values once and, when the state brings another oversampling, of the new latency once,
// and what plays is the preset.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ByteStream.h"
#include "ComponentHandler.h"
#include "HostApplication.h"
#include "HostSession.h"
#include "HostedPlugin.h"
#include "PluginFactory.h"
#include "StateSettings.h"

namespace pathtest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ferrolith::host::ByteStream;
using ferrolith::host::HostCallMark;

constexpr int kBlock = 512;
constexpr int kLoadMark = 1;

struct LoadCase {
  const char* name;
  Settings preset; // besides Passing()
};

const LoadCase kLoads[] = {
    {"AnotherOversampling", {{"OS mode", 3}, {"Clip0 mix", 100.0}, {"Clip0 output volume", -6.0}}},
    {"SameOversampling", {{"Clip0 mix", 100.0}, {"Clip0 output volume", -6.0}}},
};

int Notices(const std::vector<int32>& flags, int32 flag) {
  int n = 0;
  for (const int32 f : flags) n += (f & flag) != 0 ? 1 : 0;
  return n;
}

class PresetLoadWhilePlaying : public ::testing::TestWithParam<LoadCase> {};

TEST_P(PresetLoadWhilePlaying, NothingReachesTheHostInsideTheLoadAndItsTicksTellItOnce) {
  std::vector<uint8_t> preset;
  {
    HostSession source(Passing() + GetParam().preset);
    ASSERT_TRUE(source.Ok());
    ASSERT_TRUE(source.plugin->GetState(preset));
  }
  const int latencyBefore = LatencyOf(Passing(), kBlock);
  const int latencyAfter = LatencyOf(Passing() + GetParam().preset, kBlock);

  ferrolith::host::ManualRunLoop loop;
  ferrolith::host::HostApplication app("Ferrolith Path Test", &loop);
  IPluginFactory* factory = iplug::vst3::PluginFactory::Acquire();
  PClassInfo info;
  ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
  std::string error;
  auto plugin = ferrolith::host::HostedPlugin::Create(factory, info.cid, &app, error);
  ASSERT_TRUE(plugin) << error;
  ferrolith::host::ComponentHandler handler;
  plugin->Controller()->setComponentHandler(&handler);
  ASSERT_TRUE(ferrolith::render::ApplyThroughState(*plugin, Passing(), error)) << error;
  ASSERT_TRUE(plugin->Start(kRate, kBlock, 2, true, false));

  // A sine well below every ceiling, so the level tells which preset plays.
  size_t played = 0;
  double lastPeak = 0.0;
  auto play = [&] {
    std::vector<std::vector<double>> in(2, std::vector<double>(kBlock)), out;
    for (int i = 0; i < kBlock; ++i)
      in[0][static_cast<size_t>(i)] = in[1][static_cast<size_t>(i)] =
          0.1 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(played + static_cast<size_t>(i)) / kRate);
    played += kBlock;
    ASSERT_EQ(plugin->Process(in, out, kBlock), kResultOk);
    lastPeak = 0.0;
    for (const double s : out[0]) lastPeak = std::max(lastPeak, std::fabs(s));
    loop.Fire();
  };
  for (int b = 0; b < 8; ++b) play();
  ASSERT_EQ(static_cast<int>(plugin->Processor()->getLatencySamples()), latencyBefore);
  const double peakBefore = lastPeak;
  handler.Forget();

  {
    const HostCallMark lock(handler, kLoadMark);
    ByteStream component(preset);
    ASSERT_EQ(plugin->Component()->setState(&component), kResultOk);
    ByteStream forController(preset);
    ASSERT_EQ(plugin->Controller()->setComponentState(&forController), kResultOk);
    ByteStream controller(preset);
    ASSERT_EQ(plugin->Controller()->setState(&controller), kResultOk);
    for (int32 i = 0; i < plugin->Controller()->getParameterCount(); ++i) {
      ParameterInfo param{};
      plugin->Controller()->getParameterInfo(i, param);
      plugin->Controller()->getParamNormalized(param.id);
    }
  }
  EXPECT_TRUE(handler.heardIn.empty()) << "the host was called back inside its preset load";

  // The engine takes the new factor at a block once its worker has prepared it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int b = 0; b < 16 || static_cast<int>(plugin->Processor()->getLatencySamples()) != latencyAfter; ++b) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the new latency never came";
    play();
    if (static_cast<int>(plugin->Processor()->getLatencySamples()) != latencyAfter)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int b = 0; b < 8; ++b) play();

  for (const int mark : handler.heardIn) EXPECT_EQ(mark, 0) << "only the run loop's ticks call the host";
  EXPECT_EQ(Notices(handler.restartFlags, kParamValuesChanged), 0) << "the host reads the values it restored";
  EXPECT_EQ(Notices(handler.restartFlags, kLatencyChanged), latencyAfter != latencyBefore ? 1 : 0);
  EXPECT_TRUE(handler.calls.empty()) << "a state the host restored is not echoed as edits";
  // The preset's output 6 dB lower is heard.
  EXPECT_NEAR(20.0 * std::log10(lastPeak / peakBefore), -6.0, 0.1);

  plugin->Stop();
  plugin->Controller()->setComponentHandler(nullptr);
  plugin.reset();
  factory->release();
}

INSTANTIATE_TEST_SUITE_P(Loads, PresetLoadWhilePlaying, ::testing::ValuesIn(kLoads),
                         [](const ::testing::TestParamInfo<LoadCase>& param) { return param.param.name; });

} // namespace
} // namespace pathtest

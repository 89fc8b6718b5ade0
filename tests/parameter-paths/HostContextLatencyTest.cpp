// The latency reaches every host, whatever context it initialises the instance with: none at
// all, or one that offers no IHostApplication and so no name. The host reads the delay it hears
// and is told of it through its component handler.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ComponentHandler.h"
#include "HostSession.h"
#include "HostedPlugin.h"
#include "PluginFactory.h"
#include "StateSettings.h"

namespace pathtest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A host context that answers no interface at all.
class SilentContext final : public FUnknown {
public:
  tresult PLUGIN_API queryInterface(const TUID /*queryIid*/, void** obj) override {
    if (obj) *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
};

struct ContextCase {
  const char* name;
  bool withContext;
};

class HostContextLatencyTest : public ::testing::TestWithParam<ContextCase> {};

TEST_P(HostContextLatencyTest, TheHostReadsAndIsToldTheDelayItHears) {
  constexpr int kBlock = 512;
  const Settings settings = Passing() + Settings{{"OS mode", 3}}; // 8x
  const int expected = LatencyOf(settings, kBlock);
  ASSERT_GT(expected, 0);

  IPluginFactory* factory = iplug::vst3::PluginFactory::Acquire();
  PClassInfo info;
  ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
  SilentContext silent;
  std::string error;
  auto plugin =
      ferrolith::host::HostedPlugin::Create(factory, info.cid, GetParam().withContext ? &silent : nullptr, error);
  ASSERT_TRUE(plugin) << error;
  ferrolith::host::ComponentHandler handler;
  plugin->Controller()->setComponentHandler(&handler);
  ASSERT_TRUE(ferrolith::render::ApplyThroughState(*plugin, settings, error)) << error;
  ASSERT_TRUE(plugin->Start(kRate, kBlock, 2, true, false));

  EXPECT_EQ(static_cast<int>(plugin->Processor()->getLatencySamples()), expected);
  // Told by the start of the host's serving calls or by the notifier, whichever came first.
  EXPECT_TRUE(handler.WaitFor(
      [](const ferrolith::host::ComponentHandler& h) {
        return std::any_of(h.restartFlags.begin(), h.restartFlags.end(),
                           [](int32 flags) { return (flags & kLatencyChanged) != 0; });
      },
      std::chrono::seconds(5)));

  // An impulse comes out after the latency read.
  std::vector<double> signal(static_cast<size_t>(4 * kBlock), 0.0);
  signal[100] = 0.25;
  std::vector<double> out;
  for (int b = 0; b < 4; ++b) {
    const auto from = signal.begin() + b * kBlock;
    const std::vector<std::vector<double>> in(2, std::vector<double>(from, from + kBlock));
    std::vector<std::vector<double>> result;
    ASSERT_EQ(plugin->Process(in, result, kBlock), kResultOk);
    out.insert(out.end(), result[0].begin(), result[0].end());
  }
  const auto peak =
      std::max_element(out.begin(), out.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_EQ(static_cast<int>(peak - out.begin()) - 100, expected);

  plugin->Stop();
  plugin->Controller()->setComponentHandler(nullptr);
  plugin.reset();
  factory->release();
}

INSTANTIATE_TEST_SUITE_P(Contexts, HostContextLatencyTest,
                         ::testing::Values(ContextCase{"NoContext", false}, ContextCase{"NoHostApplication", true}),
                         [](const ::testing::TestParamInfo<ContextCase>& param) { return param.param.name; });

} // namespace
} // namespace pathtest

// A host that renders the same audio twice with one instance, resetting it between the renders as
// hosts do (JUCE's reset and re-preparation, a deactivation, a stop of processing), hears the same
// render twice: the second starts from silence as the first did, not with the end of the first in
// the resamplers, filters and crossovers; and the first, whose settings came before processing
// started, plays them as the later ones do, with no change of factor faded in at its start. The
// settings are made as such hosts make them: through the controller and again with the first
// block, or with the first block alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "HostSession.h"
#include "ParameterChangeList.h"

namespace pathtest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr int kBlock = 8192;
constexpr size_t kFrames = 3 * kBlock;

struct HostReset {
  const char* name;
  std::function<void(HostSession&)> reset;
};

// The calls between two renders.
const std::vector<HostReset>& HostResets() {
  static const std::vector<HostReset> resets{
      // JUCE's reset, then its release and preparation for the next render (pedalboard).
      {"juce",
       [](HostSession& session) {
         IAudioProcessor& processor = *session.plugin->Processor();
         IComponent& component = *session.plugin->Component();
         processor.setProcessing(false);
         component.setActive(false);
         component.setActive(true);
         processor.setProcessing(true);
         session.Stop();
         ASSERT_TRUE(session.Start(kBlock, true));
       }},
      {"deactivate",
       [](HostSession& session) {
         session.plugin->Processor()->setProcessing(false);
         session.plugin->Component()->setActive(false);
         session.plugin->Component()->setActive(true);
         session.plugin->Processor()->setProcessing(true);
       }},
      {"stopProcessing",
       [](HostSession& session) {
         session.plugin->Processor()->setProcessing(false);
         session.plugin->Processor()->setProcessing(true);
       }},
  };
  return resets;
}

struct Chain {
  const char* name;
  Settings settings;
};

const std::vector<Chain>& Chains() {
  static const std::vector<Chain> chains{
      {"single", {{"Enable MB", 0.0}}},
      {"iir", {{"Enable MB", 1.0}, {"MB linearphase mode", 0.0}}},
      {"linear", {{"Enable MB", 1.0}, {"MB linearphase mode", 1.0}}},
  };
  return chains;
}

// Loud enough to clip, and still sounding where the render ends, so that a stream carried into
// the next render would be heard there.
std::vector<double> Music() {
  std::vector<double> x(kFrames);
  for (size_t i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    x[i] = 0.9 * std::sin(2.0 * std::numbers::pi * 97.0 * t) +
           0.6 * std::sin(2.0 * std::numbers::pi * 2300.0 * t + 1.0) +
           0.3 * std::sin(2.0 * std::numbers::pi * 11000.0 * t + 2.0);
  }
  return x;
}

// How the settings reach the plug-in before the first render: through the controller and again
// with the first block, or with the first block only (JUCE's hosting without a message loop,
// such as pedalboard's, hands them to the processor alone).
enum class Delivery { kControllerAndBlock, kBlockOnly };

using RepeatedRenderCase = std::tuple<size_t, size_t, Delivery>; // chain, reset, delivery

class RepeatedRenderTest : public ::testing::TestWithParam<RepeatedRenderCase> {};

TEST_P(RepeatedRenderTest, ARenderAfterTheHostsResetEqualsTheFirst) {
  const Chain& chain = Chains()[std::get<0>(GetParam())];
  const HostReset& reset = HostResets()[std::get<1>(GetParam())];
  // Saturation stays off: its drift differs from render to render by design.
  HostSession session(chain.settings);
  ASSERT_TRUE(session.Ok());
  constexpr double k8x = 4.0; // "OS offline mode": 0 "1:1", 1 "Off", 2 "2x", ...
  const ParamID offlineMode = session.Id("OS offline mode");
  const ParamValue value = session.Normalized("OS offline mode", k8x);
  if (std::get<2>(GetParam()) == Delivery::kControllerAndBlock) {
    ASSERT_EQ(session.plugin->Controller()->setParamNormalized(offlineMode, value), kResultOk);
  }
  ASSERT_TRUE(session.Start(kBlock, true));
  const std::vector<double> in = Music();

  auto render = [&](bool withSettings) {
    session.out.clear();
    for (size_t start = 0; start < kFrames; start += kBlock) {
      ferrolith::host::ParameterChangeList changes;
      if (withSettings && start == 0) changes.Add(offlineMode, 0, value);
      session.Play(in, start, kBlock, changes.Empty() ? nullptr : &changes);
    }
    return session.out;
  };
  const std::vector<double> first = render(true);
  ASSERT_GT(session.ReportedLatency(), 0) << "oversampled";
  for (const int again : {2, 3}) {
    SCOPED_TRACE("render " + std::to_string(again));
    reset.reset(session);
    const std::vector<double> next = render(false);
    ASSERT_EQ(next.size(), first.size());
    size_t differing = 0;
    size_t firstDiffering = next.size();
    double largest = 0.0;
    for (size_t i = 0; i < next.size(); ++i) {
      if (next[i] == first[i]) continue;
      if (differing++ == 0) firstDiffering = i;
      largest = std::max(largest, std::fabs(next[i] - first[i]));
    }
    EXPECT_EQ(differing, 0U) << "from sample " << firstDiffering << ", by up to " << largest << " (latency "
                             << session.ReportedLatency() << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, RepeatedRenderTest,
                         ::testing::Combine(::testing::Range<size_t>(0, 3), ::testing::Range<size_t>(0, 3),
                                            ::testing::Values(Delivery::kControllerAndBlock, Delivery::kBlockOnly)),
                         [](const ::testing::TestParamInfo<RepeatedRenderCase>& param) {
                           const bool blockOnly = std::get<2>(param.param) == Delivery::kBlockOnly;
                           return std::string(Chains()[std::get<0>(param.param)].name) + "_" +
                                  HostResets()[std::get<1>(param.param)].name + (blockOnly ? "_blockOnly" : "");
                         });

} // namespace
} // namespace pathtest

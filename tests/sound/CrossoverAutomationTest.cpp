// Host automation of the crossovers with the linear-phase chain on. In real time the kernels
// are designed off the audio thread and arrive a few blocks late; offline they change in the
// block the automation reaches, so two offline renders of the same automation are identical.

#include <string>
#include <vector>

#include "HostApplication.h"
#include "HostedPlugin.h"
#include "ParameterChangeList.h"
#include "SoundFixture.h"

namespace soundtest {
namespace {

using Steinberg::kResultOk;
using Steinberg::PClassInfo2;
using Steinberg::Vst::ParameterInfo;

constexpr int kBlocks = 24;

class CrossoverAutomationTest : public SoundTest {
protected:
  // Renders HotStereo offline at 4x with the linear-phase chain, the first crossover moving every
  // third block.
  Signal RenderOffline(bool automate) {
    std::string error;
    PClassInfo2 classInfo;
    EXPECT_TRUE(module->FindAudioModule(classInfo));
    ferrolith::host::ManualRunLoop runLoop;
    ferrolith::host::HostApplication hostApp("Ferrolith Sound Test", &runLoop);
    auto plugin = ferrolith::host::HostedPlugin::Create(module->Factory(), classInfo.cid, &hostApp, error);
    const Settings settings{{"Enable MB", 1.0},
                            {"MB linearphase mode", 1.0},
                            {"OS mode", 2.0},
                            {"OS offline mode", 0.0}};
    if (!plugin || !ferrolith::render::ApplyThroughState(*plugin, settings, error) ||
        !plugin->Start(kRate, kBlock, 2, true, true)) {
      ADD_FAILURE() << error;
      return {};
    }
    ParameterInfo crossover{};
    EXPECT_TRUE(plugin->FindParameter("MB co freq 1", crossover));
    const Signal in = HotStereo(kBlocks * kBlock);
    Signal out(2), inBlock(2), outBlock;
    for (int b = 0; b < kBlocks; ++b) {
      for (size_t c = 0; c < 2; ++c) inBlock[c].assign(in[c].begin() + b * kBlock, in[c].begin() + (b + 1) * kBlock);
      ferrolith::host::ParameterChangeList changes;
      if (automate && b % 3 == 1)
        changes.Add(crossover.id, 0, plugin->Controller()->plainParamToNormalized(crossover.id, 150.0 + 60.0 * b));
      EXPECT_EQ(plugin->Process(inBlock, outBlock, kBlock, changes.Empty() ? nullptr : &changes), kResultOk);
      runLoop.Fire();
      for (size_t c = 0; c < 2; ++c) out[c].insert(out[c].end(), outBlock[c].begin(), outBlock[c].end());
    }
    plugin->Stop();
    return out;
  }
};

TEST_F(CrossoverAutomationTest, OfflineRendersOfTheSameAutomationAreIdentical) {
  const Signal first = RenderOffline(true);
  const Signal second = RenderOffline(true);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(first[0].size(), static_cast<size_t>(kBlocks * kBlock));
  EXPECT_EQ(first, second);
  // The automation is heard: without it the render differs.
  EXPECT_GT(MaxAbsDifference(first, RenderOffline(false)), 1e-3);
}

} // namespace
} // namespace soundtest

// A storm of bad parameter changes through the VST3 interfaces while audio runs: non-finite and
// out-of-range values, sample offsets outside the block and unknown ids, in process() and
// through the controller. Once every parameter is set back to its default, the instance must be
// what a fresh one is: the same output for the same input, the same latency, the same state.

#include <cmath>
#include <limits>
#include <random>

#include "HostApplication.h"
#include "HostedPlugin.h"
#include "ParameterChangeList.h"
#include "SoundFixture.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace soundtest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ferrolith::host::HostedPlugin;

// Both instances run with this block size, and the bad offsets below sit around it: kStormBlock
// and kStormBlock + 1 lie just past the block's last sample index.
constexpr int kStormBlock = 256;
constexpr int kStormBlocks = 48;
// The 64 blocks after the set-back block that are neither stormed nor compared.
constexpr int kSettleBlocks = 64; // fades of a factor or chain change, ramps
constexpr int kCompareBlocks = 32;
// This id gets one extra change in every storm block, besides the 40 random targets. Its
// neighbours 65535 and 65537 are in kUnknownIds.
constexpr ParamID kBypassId = 65536;

constexpr double kInf = std::numeric_limits<double>::infinity();
// Normalized values belong in [0, 1]; these are NaN, both infinities, values outside the range,
// the smallest denormal and negative zero.
constexpr double kBadValues[] = {std::numeric_limits<double>::quiet_NaN(),  kInf, -kInf, 1.5, -0.5, 2.0, 1e300, -1e300,
                                 std::numeric_limits<double>::denorm_min(), -0.0};
constexpr int32 kBadOffsets[] = {-1,
                                 -100000,
                                 kStormBlock,
                                 kStormBlock + 1,
                                 1 << 30,
                                 std::numeric_limits<int32>::min(),
                                 std::numeric_limits<int32>::max()};
// These ids are appended to the plug-in's own ids to form the storm's targets.
constexpr ParamID kUnknownIds[] = {150, 151, 999, 65535, 65537, 0x7fffffff, 0xffffffff};

class ParameterStormTest : public SoundTest {
protected:
  // A failed Start is only recorded, and the plug-in is still returned. The caller checks only
  // that Create gave an instance.
  std::unique_ptr<HostedPlugin> Make(ferrolith::host::HostApplication& app) {
    PClassInfo2 classInfo;
    EXPECT_TRUE(module->FindAudioModule(classInfo));
    std::string error;
    auto plugin = HostedPlugin::Create(module->Factory(), classInfo.cid, &app, error);
    EXPECT_TRUE(plugin) << error;
    if (plugin) {
      EXPECT_TRUE(plugin->Start(kRate, kStormBlock, 2, true, false));
    }
    return plugin;
  }

  // Copies block `b` of every channel. `in` must hold at least (b + 1) * kStormBlock frames. The
  // input below has exactly `total` blocks, so the last block, b = total - 1, ends at the input's
  // end.
  static Signal Block(const Signal& in, int b) {
    Signal block(in.size());
    for (size_t c = 0; c < in.size(); ++c) {
      const auto first = in[c].begin() + static_cast<std::ptrdiff_t>(b * kStormBlock);
      block[c].assign(first, first + kStormBlock);
    }
    return block;
  }
};

TEST_F(ParameterStormTest, InstanceSetBackAfterBadChangesEqualsAFreshOne) {
  // Each instance has its own run loop and host application, and each loop is fired once after
  // every block.
  ferrolith::host::ManualRunLoop freshLoop, stormLoop;
  ferrolith::host::HostApplication freshApp("Ferrolith Storm Test", &freshLoop);
  ferrolith::host::HostApplication stormApp("Ferrolith Storm Test", &stormLoop);
  auto fresh = Make(freshApp);
  auto stormed = Make(stormApp);
  ASSERT_TRUE(fresh && stormed);
  IEditController* controller = stormed->Controller();
  const auto parameters = stormed->Parameters();

  std::vector<ParamID> ids;
  for (const ParameterInfo& info : parameters) ids.push_back(info.id);
  std::vector<ParamID> targets = ids;
  targets.insert(targets.end(), std::begin(kUnknownIds), std::end(kUnknownIds));

  // 48 storm blocks, 1 set-back block, 64 settle blocks and 32 compared blocks make 145 blocks, or
  // 37120 frames.
  const int total = kStormBlocks + 1 + kSettleBlocks + kCompareBlocks;
  const Signal in = HotStereo(total * kStormBlock);
  // A fixed seed makes every run throw the same storm.
  std::mt19937 random(2024);
  // Picks an element of any array or vector uniformly. The list must not be empty.
  auto any = [&random](const auto& list) {
    std::uniform_int_distribution<size_t> pick(0, std::size(list) - 1);
    return list[pick(random)];
  };

  Signal freshOut, stormOut;
  ferrolith::host::ParameterChangeList changes;
  double largestDifference = 0.0;
  for (int b = 0; b < total; ++b) {
    changes.Clear();
    if (b < kStormBlocks) {
      for (int k = 0; k < 40; ++k) {
        const ParamID id = any(targets);
        const double value = any(kBadValues);
        changes.Add(id, any(kBadOffsets), value);
        // The controller side gets its own share of nonsense.
        controller->setParamNormalized(id, any(kBadValues));
        String128 text{};
        controller->getParamStringByValue(id, value, text);
        ParamValue parsed = 0.0;
        // 0xd800 is a UTF-16 high surrogate with no low surrogate after it.
        TChar garbage[] = {'x', 0xd800, '-', 'n', 'a', 'n', 0};
        controller->getParamValueByString(id, garbage, parsed);
        (void)controller->normalizedParamToPlain(id, value);
        (void)controller->plainParamToNormalized(id, value);
      }
      changes.Add(kBypassId, any(kBadOffsets), any(kBadValues));
    } else if (b == kStormBlocks) {
      // Set back: every parameter to its default, as a host's automation would.
      for (const ParameterInfo& info : parameters) {
        // Offset 0 puts each default in force from the block's first sample. The processor gets it
        // through the change list and the controller gets it directly.
        changes.Add(info.id, 0, info.defaultNormalizedValue);
        controller->setParamNormalized(info.id, info.defaultNormalizedValue);
      }
    }
    const Signal block = Block(in, b);
    ASSERT_EQ(fresh->Process(block, freshOut, kStormBlock), kResultOk);
    // In blocks without changes the stormed instance gets no list at all, as the fresh one always
    // does.
    ASSERT_EQ(stormed->Process(block, stormOut, kStormBlock, changes.Empty() ? nullptr : &changes), kResultOk);
    freshLoop.Fire();
    stormLoop.Fire();
    for (const auto& channel : stormOut)
      for (double v : channel) ASSERT_TRUE(std::isfinite(v)) << "block " << b;
    // Only the last 32 blocks are compared, so the settle blocks absorb the fades and ramps set
    // off by the set-back.
    if (b >= total - kCompareBlocks)
      largestDifference = std::max(largestDifference, MaxAbsDifference(freshOut, stormOut));
  }
  // The bound is exact zero, so every compared sample must match bit for bit.
  EXPECT_EQ(largestDifference, 0.0);
  EXPECT_EQ(stormed->Processor()->getLatencySamples(), fresh->Processor()->getLatencySamples());
  for (ParamID id : ids)
    EXPECT_EQ(controller->getParamNormalized(id), fresh->Controller()->getParamNormalized(id)) << id;
  std::vector<uint8_t> freshState, stormState;
  ASSERT_TRUE(fresh->GetState(freshState));
  ASSERT_TRUE(stormed->GetState(stormState));
  // Byte-for-byte equality of the saved states.
  EXPECT_EQ(stormState, freshState);
  fresh->Stop();
  stormed->Stop();
}

} // namespace
} // namespace soundtest

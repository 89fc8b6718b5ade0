// Stored state through IComponent and IEditController: a round trip into a second instance,
// the appended bypass value, and refusal of bad state without any change.

#include <cstring>
#include <limits>

#include "BundleFixture.h"
#include "ByteStream.h"
#include "ParameterChangeList.h"

namespace vst3test {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Reads ids 0..5 and then the bypass, so two vectors compare every stored value at once.
std::vector<double> Values(const ferrolith::host::HostedPlugin& plugin) {
  std::vector<double> values;
  for (ParamID id = 0; id < kNumParams; ++id) values.push_back(plugin.Controller()->getParamNormalized(id));
  values.push_back(plugin.Controller()->getParamNormalized(kBypassId));
  return values;
}

// Sets the values through a zero-frame process, as host automation would. A failed ASSERT here
// ends only this helper, not the calling test.
void SetValues(ferrolith::host::HostedPlugin& plugin, double gain, double mode, double bypass) {
  ASSERT_TRUE(plugin.Start(48000.0, 64, 2, false, false));
  ferrolith::host::ParameterChangeList changes;
  changes.Add(kGain, 0, gain);
  changes.Add(kMode, 0, mode);
  changes.Add(kBypassId, 0, bypass);
  std::vector<std::vector<float>> none, out;
  ASSERT_EQ(plugin.Process(none, out, 0, &changes), kResultOk);
}

} // namespace

TEST_F(BundleTest, StateRoundTripsIntoASecondInstance) {
  auto first = Create();
  auto second = Create();
  ASSERT_TRUE(first && second);
  SetValues(*first, 0.75, 1.0, 1.0);
  std::vector<uint8_t> state;
  ASSERT_TRUE(first->GetState(state));
  // The plug-in's chunk followed by the 4-byte bypass value.
  ASSERT_GE(state.size(), 4u);
  // The first of the last four bytes holds the bypass set to 1 above.
  EXPECT_EQ(state[state.size() - 4], 1);

  EXPECT_EQ(second->SetState(state), kResultOk);
  EXPECT_EQ(Values(*second), Values(*first));

  // The controller side gives and takes the same format.
  ferrolith::host::ByteStream controllerState;
  ASSERT_EQ(first->Controller()->getState(&controllerState), kResultOk);
  // The controller writes the same bytes as the component.
  EXPECT_EQ(controllerState.Bytes(), state);
  auto third = Create();
  ASSERT_TRUE(third);
  // Rewound so setState reads from the first byte.
  controllerState.Rewind();
  EXPECT_EQ(third->Controller()->setState(&controllerState), kResultOk);
  EXPECT_EQ(Values(*third), Values(*first));
}

TEST_F(BundleTest, BadStateIsRefusedAndChangesNothing) {
  auto source = Create();
  ASSERT_TRUE(source);
  std::vector<uint8_t> good;
  ASSERT_TRUE(source->GetState(good));

  std::vector<uint8_t> wrongMagic = good;
  // Flipping the first byte is enough to break the state.
  wrongMagic[0] ^= 0xFF;
  std::vector<uint8_t> nanValue = good;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Writes a NaN double over bytes 8 to 15 of a copy of the good state.
  std::memcpy(nanValue.data() + 8, &nan, sizeof nan);
  const std::vector<std::vector<uint8_t>> bad = {
      {},                                                    // empty
      {1, 0, 0},                                             // shorter than the bypass value
      std::vector<uint8_t>(good.begin(), good.end() - 4),    // bypass value missing
      std::vector<uint8_t>(good.begin(), good.begin() + 20), // cut inside the chunk
      wrongMagic,
      nanValue,
  };
  auto target = Create();
  ASSERT_TRUE(target);
  // Values that differ from the defaults, so a partial or reset load would show up in the
  // comparison.
  SetValues(*target, 0.9, 0.5, 1.0);
  const auto before = Values(*target);
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_EQ(target->SetState(bad[i]), kResultFalse) << "case " << i;
    EXPECT_EQ(Values(*target), before) << "case " << i;
  }
  EXPECT_EQ(target->Component()->setState(nullptr), kInvalidArgument);
}

TEST_F(BundleTest, OversizedStateIsRefused) {
  auto plugin = Create();
  ASSERT_TRUE(plugin);
  // Zeros filling 16 MiB plus 200 bytes.
  std::vector<uint8_t> huge(16 * 1024 * 1024 + 200, 0);
  EXPECT_EQ(plugin->SetState(huge), kResultFalse);
}

} // namespace vst3test

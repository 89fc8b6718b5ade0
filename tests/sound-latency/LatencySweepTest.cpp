// The reported latency against the true impulse delay of the whole plug-in, driven the way a host
// drives it: at every oversampling factor, in single band, multiband IIR and multiband linear
// phase, at base rates from 44.1 to 192 kHz, one test case each (ctest runs them side by side).
// The same run checks that bypass plays the dry impulse at the same position and that delta
// listening of a transparent setting is silent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "HostedPlugin.h"
#include "ParameterChangeList.h"
#include "ProductBundleTest.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

enum class Chain { kSingleBand, kMultiBandIIR, kMultiBandLinearPhase };

struct SweepCase {
  double rate;
  int osIndex; // 0 = off, 1..8 = 2x..256x
  Chain chain;
};

std::string Name(const SweepCase& c) {
  static const char* chains[] = {"SingleBand", "MultibandIIR", "MultibandLinearPhase"};
  return std::to_string(static_cast<int>(c.rate)) + "Hz_" + std::to_string(1 << c.osIndex) + "x_" +
         chains[static_cast<int>(c.chain)];
}

void PrintTo(const SweepCase& c, std::ostream* os) { *os << Name(c); }

std::vector<SweepCase> SweepCases() {
  std::vector<SweepCase> cases;
  for (const double rate : {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0}) {
    for (int index = 0; index <= 8; ++index) {
      cases.push_back({rate, index, Chain::kSingleBand});
      cases.push_back({rate, index, Chain::kMultiBandIIR});
    }
  }
  // The linear-phase split's cost grows with the factor; two rates cover its timing.
  for (const double rate : {44100.0, 192000.0})
    for (int index = 0; index <= 8; ++index) cases.push_back({rate, index, Chain::kMultiBandLinearPhase});
  return cases;
}

constexpr int kBlock = 512;
constexpr double kImpulse = 0.25; // below every ceiling
// The right channel's impulse: another sign and size, so that a swap or mix of the channels shows.
constexpr double kRightImpulse = -0.5 * kImpulse;

class LatencySweepTest : public ProductBundleTest<SweepCase> {
protected:
  ParamValue Normalized(ParamID id, double plain) const {
    return plugin->Controller()->plainParamToNormalized(id, plain);
  }

  // Processes frames of input from position start of the whole signal, with the changes at the
  // block's start, and appends the output.
  // The right channel gets the signal scaled to kRightImpulse.
  void Run(const std::vector<double>& signal, int start, int frames, ferrolith::host::ParameterChangeList* changes,
           std::vector<double>& left, std::vector<double>& right) {
    for (int done = 0; done < frames; done += kBlock) {
      const int n = std::min(kBlock, frames - done);
      std::vector<std::vector<double>> in(2, std::vector<double>(signal.begin() + start + done,
                                                                 signal.begin() + start + done + n));
      for (double& v : in[1]) v *= kRightImpulse / kImpulse;
      std::vector<std::vector<double>> out;
      ASSERT_EQ(plugin->Process(in, out, n, done == 0 ? changes : nullptr), kResultOk);
      left.insert(left.end(), out[0].begin(), out[0].end());
      right.insert(right.end(), out[1].begin(), out[1].end());
    }
  }

  void Sweep(const SweepCase& c) {
    SCOPED_TRACE(Name(c));
    std::string error;
    plugin = ferrolith::host::HostedPlugin::Create(module->Factory(), classInfo.cid, &host, error);
    ASSERT_TRUE(plugin) << error;
    ASSERT_TRUE(plugin->Start(c.rate, kBlock, 2, true, false));

    // Oversampling and the multiband switches are not automatable: a host sets them the way it
    // restores a project, through the state. Restarting the processing reports the latency.
    auto set = [&](const std::string& title, double plain) {
      const ParamID id = Id(title);
      plugin->Controller()->setParamNormalized(id, Normalized(id, plain));
    };
    set("OS mode", c.osIndex);
    set("Enable MB", c.chain == Chain::kSingleBand ? 0.0 : 1.0);
    set("MB linearphase mode", c.chain == Chain::kMultiBandLinearPhase ? 1.0 : 0.0);
    // Low crossovers keep the IIR split's all-pass from moving the impulse's peak.
    set("MB co freq 1", 20.0);
    set("MB co freq 2", 40.0);
    // A dry mix makes every stage transparent, so delta listening must be silent.
    for (int stage = 0; stage < 4; ++stage) {
      const std::string group = "Clip" + std::to_string(stage);
      set(group + " mix", 0.0);
      set(group + " input volume", 0.0);
      set(group + " output volume", 0.0);
    }
    std::vector<uint8_t> state;
    ASSERT_TRUE(plugin->GetState(state));
    ASSERT_EQ(plugin->SetState(state), kResultOk);
    plugin->Stop();
    ASSERT_TRUE(plugin->Start(c.rate, kBlock, 2, true, false));
    const int latency = static_cast<int>(plugin->Processor()->getLatencySamples());
    ASSERT_GE(latency, 0);
    // Without oversampling only the linear-phase split delays the sound.
    if (c.osIndex == 0 && c.chain != Chain::kMultiBandLinearPhase) EXPECT_EQ(latency, 0);
    else EXPECT_GT(latency, 0);
    RecordProperty("latency", latency);

    // Three segments, each long enough for its impulse to come out: normal, bypassed, delta.
    // The lead leaves room for a change of chain, which fades out and in over 5 ms each.
    const int lead = 4 * kBlock;
    const int segment = lead + ((latency + kBlock) / kBlock + 1) * kBlock;
    std::vector<double> signal(static_cast<size_t>(3 * segment), 0.0);
    for (int s = 0; s < 3; ++s) signal[static_cast<size_t>(s * segment + lead)] = kImpulse;

    std::vector<double> left, right;
    Run(signal, 0, segment, nullptr, left, right);
    ferrolith::host::ParameterChangeList bypassOn;
    bypassOn.Add(Id("Bypass mode"), 0, 1.0);
    Run(signal, segment, segment, &bypassOn, left, right);
    ferrolith::host::ParameterChangeList deltaOn;
    deltaOn.Add(Id("Bypass mode"), 0, 0.0);
    deltaOn.Add(Id("Delta mode"), 0, 1.0);
    Run(signal, 2 * segment, segment, &deltaOn, left, right);

    auto peakAt = [&](const std::vector<double>& channel, int s) {
      const auto begin = channel.begin() + s * segment + kBlock; // past any ramp of the segment's change
      const auto end = channel.begin() + (s + 1) * segment;
      return static_cast<int>(
                 std::max_element(begin, end, [](double a, double b) { return std::fabs(a) < std::fabs(b); }) -
                 channel.begin()) -
             s * segment - lead;
    };
    EXPECT_EQ(peakAt(left, 0), latency) << "processed impulse, left";
    EXPECT_EQ(peakAt(right, 0), latency) << "processed impulse, right";
    // The impulse keeps its size; the IIR split's all-pass spreads a little of it around its peak.
    const double tolerance = c.chain == Chain::kMultiBandIIR ? 0.05 : 0.02;
    EXPECT_NEAR(left[static_cast<size_t>(lead + latency)], kImpulse, tolerance * kImpulse);
    EXPECT_NEAR(right[static_cast<size_t>(lead + latency)], kRightImpulse, tolerance * std::fabs(kRightImpulse));
    EXPECT_EQ(peakAt(left, 1), latency) << "bypassed impulse";
    EXPECT_DOUBLE_EQ(left[static_cast<size_t>(segment + lead + latency)], kImpulse);
    EXPECT_DOUBLE_EQ(right[static_cast<size_t>(segment + lead + latency)], kRightImpulse);
    double deltaPeak = 0.0;
    // The delta ramp ends one block into the segment; its end reaches the output after the latency.
    for (int i = 2 * segment + kBlock + latency; i < 3 * segment; ++i)
      deltaPeak =
          std::max({deltaPeak, std::fabs(left[static_cast<size_t>(i)]), std::fabs(right[static_cast<size_t>(i)])});
    EXPECT_LT(deltaPeak, 1e-6 * kImpulse) << "delta of a transparent setting";
  }
};

TEST_P(LatencySweepTest, ImpulseComesOutAfterTheReportedLatency) { Sweep(GetParam()); }

INSTANTIATE_TEST_SUITE_P(LatencySweep, LatencySweepTest, ::testing::ValuesIn(SweepCases()),
                         [](const ::testing::TestParamInfo<SweepCase>& param) { return Name(param.param); });

} // namespace

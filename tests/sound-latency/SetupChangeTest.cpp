// A host that sets processing up again while the linear-phase split is being prepared, is playing
// or was just given up: every order of switching the split on and off, stopping, a new rate, a
// new block size and starting, in real time and offline, at 8x, 64x and 256x. Whatever was made
// for the earlier setup must not play in the new one: the impulse comes out at the latency the
// plug-in reports, at its size, and nothing is read outside the buffers of the setup in force
// (the address sanitizer run checks that).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "HostedPlugin.h"
#include "ParameterChangeList.h"
#include "ProductBundleTest.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// One step a host takes, written as one letter:
//   + a block switches "MB linearphase mode" on     - a block switches it off
//   s processing stops and the component deactivates
//   r processing is set up at a new rate            b ... with a new largest block
//   a the component activates and processing starts
//   p the host does nothing for a while (the workers finish what they were asked)
struct SetupCase {
  const char* steps;
  int osIndex; // 3 = 8x, 6 = 64x, 8 = 256x
  bool offline;
};

std::string StepsName(const char* steps) {
  std::string name;
  for (const char* c = steps; *c; ++c) {
    switch (*c) {
      case '+': name += "On"; break;
      case '-': name += "Off"; break;
      case 's': name += "Stop"; break;
      case 'r': name += "Rate"; break;
      case 'b': name += "Block"; break;
      case 'a': name += "Start"; break;
      default: name += "Pause"; break;
    }
  }
  return name;
}

std::string Name(const SetupCase& c) {
  return std::to_string(1 << c.osIndex) + "x_" + (c.offline ? "Offline_" : "RealTime_") + StepsName(c.steps);
}

void PrintTo(const SetupCase& c, std::ostream* os) { *os << Name(c); }

std::vector<SetupCase> SetupCases() {
  // Each starts playing the IIR split at 48 kHz with 512-sample blocks and ends playing.
  static const char* const kOrders[] = {
      "+-spba+",  // a split asked for and given up, finished while stopped; a new block size
      "+-spra+",  // ... a new rate
      "+-sprba+", // ... both
      "+-spa+",   // ... the same setup again: what was made for it may serve
      "+pspba",   // the split playing at the stop; a new block size
      "+psra-+",  // the split playing; a new rate, then off and on again
      "+-spbra-", // given up, set up anew twice, and the IIR split asked for
  };
  std::vector<SetupCase> cases;
  for (const int osIndex : {3, 6, 8})
    for (const bool offline : {false, true})
      for (const char* steps : kOrders) cases.push_back({steps, osIndex, offline});
  return cases;
}

constexpr double kRate = 48000.0;
constexpr double kNewRate = 44100.0;
constexpr int kBlock = 512;
constexpr double kImpulse = 0.25; // below every ceiling
// The split's own delay: the whole latency is at least this with it, below it without.
constexpr int kSplitLatency = 3072;

// The larger block of the new setup: the sizes at which a split sized for 512-sample blocks
// was heard, kept small at 256x.
int NewBlockFor(int osIndex) { return osIndex == 3 ? 8192 : 2048; }

class SetupChangeTest : public ProductBundleTest<SetupCase> {
protected:
  void Set(const std::string& title, double plain) {
    const ParamID id = Id(title);
    plugin->Controller()->setParamNormalized(id, plugin->Controller()->plainParamToNormalized(id, plain));
  }

  // One block of `frames` samples of signal from `at` (silence beyond it), output appended.
  void Block(const std::vector<double>& signal, size_t at, int frames, IParameterChanges* changes = nullptr) {
    std::vector<std::vector<double>> in(2, std::vector<double>(static_cast<size_t>(frames), 0.0));
    for (int i = 0; i < frames && at + static_cast<size_t>(i) < signal.size(); ++i)
      in[0][static_cast<size_t>(i)] = in[1][static_cast<size_t>(i)] = signal[at + static_cast<size_t>(i)];
    std::vector<std::vector<double>> out;
    ASSERT_EQ(plugin->Process(in, out, frames, changes), kResultOk);
    output.insert(output.end(), out[0].begin(), out[0].end());
  }

  void Switch(bool linearPhase) {
    ferrolith::host::ParameterChangeList change;
    change.Add(Id("MB linearphase mode"), 0, linearPhase ? 1.0 : 0.0);
    Block({}, 0, block, &change);
    linearPhaseOn = linearPhase;
  }

  void Play(const SetupCase& c) {
    std::string error;
    plugin = ferrolith::host::HostedPlugin::Create(module->Factory(), classInfo.cid, &host, error);
    ASSERT_TRUE(plugin) << error;
    ASSERT_TRUE(plugin->Start(rate, block, 2, true, c.offline));
    // As a host restores a project: through the state, then processing set up again.
    Set("OS mode", c.osIndex);
    Set("Enable MB", 1.0);
    Set("MB linearphase mode", 0.0);
    // Low crossovers keep the IIR split's all-pass from moving the impulse's peak; a dry mix
    // makes every band transparent, so the impulse keeps its size.
    Set("MB co freq 1", 20.0);
    Set("MB co freq 2", 40.0);
    for (int stage = 0; stage < 4; ++stage) Set("Clip" + std::to_string(stage) + " mix", 0.0);
    std::vector<uint8_t> state;
    ASSERT_TRUE(plugin->GetState(state));
    ASSERT_EQ(plugin->SetState(state), kResultOk);
    ASSERT_TRUE(plugin->Start(rate, block, 2, true, c.offline));
    Block({}, 0, block);

    // Long enough for the worker to prepare the split at the highest factor.
    const auto pause = std::chrono::milliseconds(c.osIndex >= 8 ? 800 : 200);
    for (const char* step = c.steps; *step; ++step) {
      switch (*step) {
        case '+': Switch(true); break;
        case '-': Switch(false); break;
        case 's': plugin->Stop(); break;
        case 'r':
          rate = kNewRate;
          ASSERT_TRUE(plugin->SetUp(rate, block, c.offline));
          break;
        case 'b':
          block = NewBlockFor(c.osIndex);
          ASSERT_TRUE(plugin->SetUp(rate, block, c.offline));
          break;
        case 'a': ASSERT_TRUE(plugin->Resume()); break;
        default: std::this_thread::sleep_for(pause); break;
      }
    }
  }

  double rate = kRate;
  int block = kBlock;
  bool linearPhaseOn = false;
  std::vector<double> output;
};

TEST_P(SetupChangeTest, ImpulseComesOutAtTheReportedLatency) {
  const SetupCase& c = GetParam();
  Play(c);
  if (HasFatalFailure()) return;

  // Silence until the chain asked for last plays (its latency is reported), and two blocks
  // more for its fades; in real time the host goes on at about its pace meanwhile.
  auto latency = [&] { return static_cast<int>(plugin->Processor()->getLatencySamples()); };
  const int settleLimit = static_cast<int>(2.0 * rate);
  int settled = 0;
  while ((latency() >= kSplitLatency) != linearPhaseOn) {
    ASSERT_LT(settled, settleLimit) << "the chain asked for never played";
    Block({}, 0, block);
    settled += block;
    if (!c.offline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (int i = 0; i < 2; ++i) Block({}, 0, block);

  const int reported = latency();
  const size_t start = output.size();
  std::vector<double> signal(static_cast<size_t>(reported + 2 * block), 0.0);
  signal[0] = kImpulse;
  for (size_t at = 0; at < signal.size(); at += static_cast<size_t>(block)) Block(signal, at, block);

  const auto heard = output.begin() + static_cast<std::ptrdiff_t>(start);
  const auto peak =
      std::max_element(heard, output.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_EQ(peak - heard, reported) << "where the impulse is heard";
  EXPECT_NEAR(*peak, kImpulse, 0.05 * kImpulse) << "the impulse's size";
  EXPECT_EQ(latency(), reported) << "the latency moved while the impulse played";
}

INSTANTIATE_TEST_SUITE_P(SetupChange, SetupChangeTest, ::testing::ValuesIn(SetupCases()),
                         [](const ::testing::TestParamInfo<SetupCase>& param) { return Name(param.param); });

} // namespace

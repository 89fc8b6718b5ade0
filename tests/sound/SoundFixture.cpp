/*
 * Builds test signals, compares them, and renders them through the product bundle's audio module.
 * Render creates a fresh hosted instance on each call from the module shared by the suite. It
 * restores the settings as a state, then starts processing and feeds the input in kBlock-sized
 * slices. It attaches only the automation points whose block index matches and fires the run loop
 * after each block before copying the block output into one long signal. SetUpTestSuite loads the
 * module once, and only if the bundle exists. SetUp then stops every test whose module is missing,
 * so Render can dereference it. All helpers expect every channel of a Signal to have the same
 * length.
 */
#include "SoundFixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>

#include "HostApplication.h"
#include "HostedPlugin.h"
#include "ParameterChangeList.h"

namespace soundtest {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Shared by every test of the suite: null until SetUpTestSuite loads it, and reset in
// TearDownTestSuite.
std::unique_ptr<ferrolith::host::Vst3Module> SoundTest::module;

Settings Transparent() { return {{"Clip0 power P", 0}, {"Clip0 power N", 0}}; }

// Appends b after a and keeps duplicate titles. Because a is taken by value, the caller's list is
// never changed.
Settings operator+(Settings a, const Settings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Both channels get the same samples, with sample i at time i / kRate and phase in radians. For
// example, hz 1000 gives 48 samples per cycle at 48000.
Signal Sine(int frames, double amplitude, double hz, double phase) {
  Signal s(2, std::vector<double>(static_cast<size_t>(frames)));
  for (size_t i = 0; i < s[0].size(); ++i)
    s[0][i] = s[1][i] = amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate + phase);
  return s;
}

// The fixed seed makes the noise the same on every run. Left and right draw alternately from one
// generator, so the draw order shapes both channels. Peaks stay below 0.95 on the left and 0.75 on
// the right.
Signal HotStereo(int frames) {
  Signal s(2, std::vector<double>(static_cast<size_t>(frames)));
  std::minstd_rand noise(7);
  std::uniform_real_distribution<double> uniform(-0.15, 0.15);
  for (size_t i = 0; i < s[0].size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    s[0][i] = 0.8 * std::sin(2.0 * std::numbers::pi * 220.0 * t) + uniform(noise);
    s[1][i] = 0.6 * std::sin(2.0 * std::numbers::pi * 330.0 * t + 1.0) + uniform(noise);
  }
  return s;
}

// For example, delay 2 turns [a, b, c, d] into [0, 0, g*a, g*b]. A delay at least as long as the
// signal gives all zeros.
Signal Delayed(const Signal& signal, int delay, double gain) {
  Signal out = signal;
  for (size_t c = 0; c < signal.size(); ++c)
    for (size_t i = 0; i < signal[c].size(); ++i)
      out[c][i] = i >= static_cast<size_t>(delay) ? gain * signal[c][i - static_cast<size_t>(delay)] : 0.0;
  return out;
}

// Scans every channel from index `from`. The result is 0 for an empty signal or when `from` is
// past the end, which lets a test skip a latency head.
double MaxAbs(const Signal& signal, size_t from) {
  double m = 0.0;
  for (const auto& channel : signal)
    for (size_t i = from; i < channel.size(); ++i) m = std::max(m, std::fabs(channel[i]));
  return m;
}

// Walks a's channels and lengths, so b must have at least as many channels and samples.
double MaxAbsDifference(const Signal& a, const Signal& b, size_t from) {
  double m = 0.0;
  for (size_t c = 0; c < a.size(); ++c)
    for (size_t i = from; i < a[c].size(); ++i) m = std::max(m, std::fabs(a[c][i] - b[c][i]));
  return m;
}

void SoundTest::SetUpTestSuite() {
  // A missing bundle leaves module null and the load error is dropped; SetUp reports both cases
  // per test.
  if (!std::filesystem::exists(FERROLITH_PRODUCT_BUNDLE)) return;
  std::string error;
  module = ferrolith::host::Vst3Module::Load(FERROLITH_PRODUCT_BUNDLE, error);
}

void SoundTest::TearDownTestSuite() { module.reset(); }

void SoundTest::SetUp() {
  // ASSERT ends the test here, so Render never runs with a null module.
  ASSERT_TRUE(std::filesystem::exists(FERROLITH_PRODUCT_BUNDLE)) << "the product bundle is not built";
  ASSERT_TRUE(module) << "the product bundle does not load";
}

// On any failure it records a test failure and returns what it has so far: out may be empty or
// partly filled, and latency stays 0.
Rendered SoundTest::Render(const Settings& settings, const Signal& in, const std::vector<Automation>& automation) {
  Rendered result;
  PClassInfo2 classInfo;
  // EXPECT rather than ASSERT, because gtest's fatal assertions can only return from void
  // functions.
  EXPECT_TRUE(module->FindAudioModule(classInfo));
  // Timers on this loop run only when Fire is called, which happens once after each processed
  // block.
  ferrolith::host::ManualRunLoop runLoop;
  ferrolith::host::HostApplication hostApp("Ferrolith Sound Test", &runLoop);
  std::string error;
  auto plugin = ferrolith::host::HostedPlugin::Create(module->Factory(), classInfo.cid, &hostApp, error);
  if (!plugin) {
    ADD_FAILURE() << error;
    return result;
  }
  // Settings go in as a restored state before Start, so the first block is already processed with
  // them.
  if (!ferrolith::render::ApplyThroughState(*plugin, settings, error)) {
    ADD_FAILURE() << error;
    return result;
  }
  const int channels = static_cast<int>(in.size());
  // The fourth argument matches the 64-bit choice in the process tests, which fits the double
  // samples used here.
  if (!plugin->Start(kRate, kBlock, channels, true, false)) {
    ADD_FAILURE() << "the plug-in refused to start";
    return result;
  }

  // The input must have at least one channel, and all channels must be as long as channel 0.
  const size_t frames = in[0].size();
  result.out.assign(in.size(), std::vector<double>(frames));
  Signal inBlock(in.size()), outBlock;
  ferrolith::host::ParameterChangeList changes;
  // The block counter is what Automation::block is compared with. For example, 1200 frames give
  // blocks of 512, 512 and 176.
  for (size_t start = 0, block = 0; start < frames; start += kBlock, ++block) {
    const size_t n = std::min(static_cast<size_t>(kBlock), frames - start);
    for (size_t c = 0; c < in.size(); ++c)
      inBlock[c].assign(in[c].begin() + static_cast<std::ptrdiff_t>(start),
                        in[c].begin() + static_cast<std::ptrdiff_t>(start + n));
    // Cleared every block so each point is delivered only in its own block.
    changes.Clear();
    for (const auto& a : automation) {
      if (a.block != static_cast<int>(block)) continue;
      ParameterInfo info{};
      if (!plugin->FindParameter(a.title, info)) {
        ADD_FAILURE() << "no parameter " << a.title;
        return result;
      }
      // Sets the controller as a host would and queues the same normalized value at sample offset
      // 0 for the processor.
      const ParamValue normalized = plugin->Controller()->plainParamToNormalized(info.id, a.value);
      plugin->Controller()->setParamNormalized(info.id, normalized);
      changes.Add(info.id, 0, normalized);
    }
    // A block without automation passes no change list at all.
    if (plugin->Process(inBlock, outBlock, static_cast<int>(n), changes.Empty() ? nullptr : &changes) != kResultOk) {
      ADD_FAILURE() << "process failed in block " << block;
      return result;
    }
    runLoop.Fire();
    // Relies on Process sizing outBlock to n samples per channel.
    for (size_t c = 0; c < in.size(); ++c)
      std::copy(outBlock[c].begin(), outBlock[c].end(), result.out[c].begin() + static_cast<std::ptrdiff_t>(start));
  }
  // Read after the last block, so it reflects the settings and automation that were applied.
  result.latency = static_cast<int>(plugin->Processor()->getLatencySamples());
  plugin->Stop();
  return result;
}

} // namespace soundtest

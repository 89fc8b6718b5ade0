#pragma once
// Renders signals through the product bundle the way a host does: settings restored as a saved
// state before processing starts, automation handed to process(), one main-thread timer tick
// per block. Every test gets fresh instances.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "StateSettings.h"
#include "Vst3Module.h"

namespace soundtest {

using Signal = std::vector<std::vector<double>>; // channels of samples
using ferrolith::render::PlainSetting;
using Settings = std::vector<PlainSetting>;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// One automation point, given in the parameter's own units, at the start of block `block`.
struct Automation {
  int block;
  std::string title;
  double value;
};

struct Rendered {
  Signal out;
  int latency = 0; // as the plug-in reports it after the render
};

// Stage curves switched off, so the stage passes the signal unshaped: a transparent setting.
Settings Transparent();
Settings operator+(Settings a, const Settings& b);

Signal Sine(int frames, double amplitude, double hz, double phase = 0.0);
// Two different, deterministic noisy sines, hot enough to be clipped.
Signal HotStereo(int frames);
// `signal` delayed by `delay` samples (zeros in front), same length.
Signal Delayed(const Signal& signal, int delay, double gain = 1.0);
double MaxAbs(const Signal& signal, size_t from = 0);
double MaxAbsDifference(const Signal& a, const Signal& b, size_t from = 0);

class SoundTest : public ::testing::Test {
protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // Renders `in` in blocks of `kBlock` with `settings` applied before processing starts.
  Rendered Render(const Settings& settings, const Signal& in, const std::vector<Automation>& automation = {});

  static std::unique_ptr<ferrolith::host::Vst3Module> module;
};

} // namespace soundtest

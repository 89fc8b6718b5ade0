#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "LoudnessMeter.h"

using namespace ferrolith;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Stereo {
  std::vector<double> left, right;
};

Stereo Tone(double rate, double seconds, double frequency, double leftDb, double rightDb) {
  Stereo s;
  const size_t n = static_cast<size_t>(seconds * rate);
  const double leftGain = std::pow(10.0, leftDb / 20.0);
  const double rightGain = std::pow(10.0, rightDb / 20.0);
  s.left.reserve(n);
  s.right.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const double x = std::sin(2.0 * kPi * frequency * static_cast<double>(i) / rate);
    s.left.push_back(x * leftGain);
    s.right.push_back(x * rightGain);
  }
  return s;
}

void Append(Stereo& a, const Stereo& b) {
  a.left.insert(a.left.end(), b.left.begin(), b.left.end());
  a.right.insert(a.right.end(), b.right.begin(), b.right.end());
}

// A programme with loud and quiet passages, noise, a sweep and silence: the gates matter.
Stereo Programme(double rate) {
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0.0, 1.0);
  Stereo s = Tone(rate, 3.0, 997.0, -20.0, -26.0);
  Stereo n;
  double brown = 0.0;
  for (size_t i = 0; i < static_cast<size_t>(4.0 * rate); ++i) {
    brown = 0.995 * brown + 0.05 * noise(rng);
    n.left.push_back(0.2 * brown);
    n.right.push_back(0.1 * noise(rng));
  }
  Append(s, n);
  Append(s, Tone(rate, 2.0, 80.0, -35.0, -35.0)); // falls under the relative gate
  Stereo sweep;
  double phase = 0.0;
  for (size_t i = 0; i < static_cast<size_t>(3.0 * rate); ++i) {
    const double f = 40.0 * std::pow(400.0, static_cast<double>(i) / (3.0 * rate));
    phase += 2.0 * kPi * f / rate;
    sweep.left.push_back(0.3 * std::sin(phase));
    sweep.right.push_back(0.25 * std::sin(phase + 1.0));
  }
  Append(s, sweep);
  Append(s, Tone(rate, 1.5, 1000.0, -150.0, -150.0)); // silence
  Append(s, Tone(rate, 1.2, 5000.0, -12.0, -12.0));   // a short loud burst: the momentary maximum
  return s;
}

struct Reference {
  double integrated;
  double maxMomentary;
};

Reference MeasureWithLibebur128(const Stereo& s, double rate) {
  std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> st(ebur128_init(2, static_cast<unsigned long>(rate),
                                                                           EBUR128_MODE_I | EBUR128_MODE_M),
                                                              [](ebur128_state* p) { ebur128_destroy(&p); });
  const size_t hop = static_cast<size_t>(static_cast<int>(0.4 * rate) * 0.25);
  double maxMomentary = -HUGE_VAL;
  std::vector<double> frames;
  for (size_t start = 0; start + hop <= s.left.size(); start += hop) {
    frames.clear();
    for (size_t i = start; i < start + hop; ++i) frames.push_back(s.left[i]), frames.push_back(s.right[i]);
    ebur128_add_frames_double(st.get(), frames.data(), hop);
    if (start + hop >= 4 * hop) {
      double m = 0.0;
      ebur128_loudness_momentary(st.get(), &m);
      maxMomentary = std::max(maxMomentary, m);
    }
  }
  double integrated = 0.0;
  ebur128_loudness_global(st.get(), &integrated);
  return {integrated, maxMomentary};
}

Reference MeasureWithMeter(const Stereo& s, double rate) {
  auto meter = std::make_unique<LoudnessMeter>();
  InitLoudnessMeter(*meter, rate);
  for (size_t i = 0; i < s.left.size(); ++i) ProcessLoudnessMeter(*meter, true, s.left[i], s.right[i]);
  return {meter->integratedLoudness.load(), LoudnessOfPower(meter->momentaryMaxPower.load())};
}

TEST(LoudnessMeterTest, AgreesWithLibebur128) {
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    const Stereo s = Programme(rate);
    const Reference expected = MeasureWithLibebur128(s, rate);
    const Reference measured = MeasureWithMeter(s, rate);
    EXPECT_NEAR(measured.integrated, expected.integrated, 0.1) << rate;
    EXPECT_NEAR(measured.maxMomentary, expected.maxMomentary, 0.1) << rate;
  }
}

// The stereo cases of EBU Tech 3341 that are plain tones (1-5: levels and both gates), and a
// tone at 20 kHz, where the K filter's shelf and the rate's own limit meet. Each segment is a
// sine of the same level in both channels; expected is the integrated loudness the document asks
// for (NAN: none, libebur128 alone). The gates work on 0.1 s blocks whatever the rate: their cases
// run at 48 kHz alone.
struct Tech3341Case {
  const char* name;
  double frequency;
  std::vector<std::pair<double, double>> segments; // seconds, dBFS
  double expected;
  bool everyRate;
};

TEST(LoudnessMeterTest, AgreesWithLibebur128OnTech3341Cases) {
  const std::vector<Tech3341Case> cases = {
      {"1: -23 dBFS", 1000.0, {{20.0, -23.0}}, -23.0, true},
      {"2: -33 dBFS", 1000.0, {{20.0, -33.0}}, -33.0, true},
      {"3: relative gate", 1000.0, {{10.0, -36.0}, {60.0, -23.0}, {10.0, -36.0}}, -23.0, false},
      {"4: both gates",
       1000.0,
       {{10.0, -72.0}, {10.0, -36.0}, {60.0, -23.0}, {10.0, -36.0}, {10.0, -72.0}},
       -23.0,
       false},
      {"5: level steps", 1000.0, {{20.0, -26.0}, {20.1, -20.0}, {20.0, -26.0}}, -23.0, false},
      {"20 kHz tone", 20000.0, {{20.0, -23.0}}, NAN, true},
  };
  // At 96 kHz libebur128 (1.2.6) reads the 1 kHz tone 0.017 LU lower than at 48 kHz and this meter
  // 0.004 LU higher: the two differ by 0.022 LU there, at 44.1 kHz by 0.004 and at 48 kHz by 1e-9.
  const std::pair<double, double> rates[] = {{44100.0, 0.01}, {48000.0, 0.01}, {96000.0, 0.03}};
  for (const auto& [rate, tolerance] : rates) {
    for (const Tech3341Case& c : cases) {
      if (!c.everyRate && rate != 48000.0) continue;
      Stereo s;
      for (const auto& [seconds, level] : c.segments) Append(s, Tone(rate, seconds, c.frequency, level, level));
      const Reference expected = MeasureWithLibebur128(s, rate);
      const Reference measured = MeasureWithMeter(s, rate);
      EXPECT_NEAR(measured.integrated, expected.integrated, tolerance) << c.name << " at " << rate;
      EXPECT_NEAR(measured.maxMomentary, expected.maxMomentary, tolerance) << c.name << " at " << rate;
      if (!std::isnan(c.expected)) {
        EXPECT_NEAR(measured.integrated, c.expected, 0.1) << c.name << " at " << rate;
      }
    }
  }
}

TEST(LoudnessMeterTest, SineLevels) {
  const double rate = 48000.0;
  EXPECT_NEAR(MeasureWithMeter(Tone(rate, 5.0, 997.0, -20.0, -150.0), rate).integrated, -23.0, 0.05);
  EXPECT_NEAR(MeasureWithMeter(Tone(rate, 5.0, 997.0, -20.0, -20.0), rate).integrated, -20.0, 0.05);
}

TEST(LoudnessMeterTest, ClearedMeterReportsNothingUntilABlockIsStored) {
  auto meter = std::make_unique<LoudnessMeter>();
  InitLoudnessMeter(*meter, 48000.0);
  for (int i = 0; i < 48000; ++i) ProcessLoudnessMeter(*meter, true, 0.0, 0.0);
  EXPECT_EQ(meter->integratedLoudness.load(), -141.0);
  // Not measuring (transport stopped): the integrated value stays, the maximum still moves.
  const Stereo s = Tone(48000.0, 1.0, 997.0, -10.0, -10.0);
  for (size_t i = 0; i < s.left.size(); ++i) ProcessLoudnessMeter(*meter, false, s.left[i], s.right[i]);
  EXPECT_EQ(meter->integratedLoudness.load(), -141.0);
  EXPECT_NEAR(LoudnessOfPower(meter->momentaryMaxPower.load()), -10.0, 0.1);
  ClearLoudnessMeter(*meter);
  EXPECT_EQ(meter->momentaryMaxPower.load(), 0.0);
}

TEST(LoudnessMeterTest, ValueHoldsWhenTheSignalStops) {
  auto meter = std::make_unique<LoudnessMeter>();
  InitLoudnessMeter(*meter, 44100.0);
  const Stereo s = Tone(44100.0, 3.0, 997.0, -20.0, -20.0);
  for (size_t i = 0; i < s.left.size(); ++i) ProcessLoudnessMeter(*meter, true, s.left[i], s.right[i]);
  // Once the window holds only silence its blocks fall under the absolute gate.
  for (int i = 0; i < 44100; ++i) ProcessLoudnessMeter(*meter, true, 0.0, 0.0);
  const double integrated = meter->integratedLoudness.load();
  const double maximum = meter->momentaryMaxPower.load();
  EXPECT_NEAR(integrated, -20.2, 0.1); // the fading windows count
  for (int i = 0; i < 88200; ++i) ProcessLoudnessMeter(*meter, true, 0.0, 0.0);
  EXPECT_EQ(meter->integratedLoudness.load(), integrated);
  EXPECT_EQ(meter->momentaryMaxPower.load(), maximum);
}

TEST(LoudnessMeterTest, LoudnessOfPower) {
  EXPECT_EQ(LoudnessOfPower(0.0), -144.0);
  EXPECT_EQ(LoudnessOfPower(4e-15), -144.0);
  EXPECT_NEAR(LoudnessOfPower(1.0), -0.691, 1e-12);
}

} // namespace

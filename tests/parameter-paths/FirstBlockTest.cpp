// What the first blocks after a preparation deliver with oversampling on: after activation, after
// the host stops and restarts processing, and after a change of factor while playing. Nothing is
// lost beyond the resamplers' own fill-up: the output is the input delayed by exactly the latency
// the host reads (after a change of factor, with the 5 ms fade-in the change makes).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "HostSession.h"
#include "ParameterChangeList.h"

namespace pathtest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

struct FirstBlockCase {
  int osIndex; // 1..8 = 2x..256x
  int block;
};

std::string Name(const FirstBlockCase& c) {
  return std::to_string(1 << c.osIndex) + "x_block" + std::to_string(c.block);
}

void PrintTo(const FirstBlockCase& c, std::ostream* os) { *os << Name(c); }

// A mix of tones well inside the resamplers' pass band, starting smoothly (a raised cosine over
// 2 ms), so that the resampled output is the input delayed, from its first sample on.
double ToneAt(size_t i) {
  constexpr double kOnset = 96.0;
  const double t = static_cast<double>(i) / kRate;
  const double onset =
      static_cast<double>(i) < kOnset ? 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / kOnset) : 1.0;
  return onset * (0.12 * std::sin(2.0 * std::numbers::pi * 310.0 * t) +
                  0.08 * std::sin(2.0 * std::numbers::pi * 1130.0 * t + 1.0) +
                  0.05 * std::sin(2.0 * std::numbers::pi * 4700.0 * t + 2.0));
}

std::vector<double> Tones(size_t frames) {
  std::vector<double> x(frames);
  for (size_t i = 0; i < frames; ++i) x[i] = ToneAt(i);
  return x;
}

// The largest difference between out[from, to) and `expected(i)`.
template <typename Expected>
double LargestError(const std::vector<double>& out, size_t from, size_t to, Expected expected) {
  double error = 0.0;
  for (size_t i = from; i < std::min(to, out.size()); ++i) error = std::max(error, std::fabs(out[i] - expected(i)));
  return error;
}

constexpr double kTolerance = 1e-4; // the resamplers' pass-band ripple and stop band leave less

class FirstBlockTest : public ::testing::TestWithParam<FirstBlockCase> {
protected:
  Settings Oversampled() const { return Passing() + Settings{{"OS mode", static_cast<double>(GetParam().osIndex)}}; }

  // Plays `signal` from `start` for `frames` in the case's blocks.
  static void PlaySpan(HostSession& session, const std::vector<double>& signal, size_t start, size_t frames,
                       int block) {
    for (size_t done = 0; done < frames; done += static_cast<size_t>(block)) {
      const int n = static_cast<int>(std::min(static_cast<size_t>(block), frames - done));
      session.Play(signal, start + done, n);
    }
  }
};

TEST_P(FirstBlockTest, AfterActivationTheOutputIsTheInputDelayedByTheLatency) {
  const FirstBlockCase& c = GetParam();
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "offline" : "real time");
    HostSession session(Oversampled());
    ASSERT_TRUE(session.Ok());
    ASSERT_TRUE(session.Start(c.block, offline));
    const int latency = session.ReportedLatency();
    ASSERT_GT(latency, 0);
    const size_t frames = static_cast<size_t>(std::max(3 * c.block, 4096));
    const std::vector<double> in = Tones(frames);
    PlaySpan(session, in, 0, frames, c.block);
    const auto delayed = [&](size_t i) {
      return i >= static_cast<size_t>(latency) ? in[i - static_cast<size_t>(latency)] : 0.0;
    };
    EXPECT_LT(LargestError(session.out, 0, frames, delayed), kTolerance);
  }
}

// A host that stops processing (setProcessing(false)) and starts it again plays on: what it
// plays after the restart comes out after the latency, from its first sample on.
TEST_P(FirstBlockTest, AfterTheHostRestartsProcessingNothingIsLost) {
  const FirstBlockCase& c = GetParam();
  HostSession session(Oversampled());
  ASSERT_TRUE(session.Ok());
  ASSERT_TRUE(session.Start(c.block));
  const int latency = session.ReportedLatency();
  const size_t frames = static_cast<size_t>(std::max(3 * c.block, 4096));
  // Before the stop: tones that have died away well before it, so that any stream kept across
  // the restart holds only silence.
  std::vector<double> before = Tones(frames);
  std::fill(before.begin() + static_cast<std::ptrdiff_t>(frames / 2), before.end(), 0.0);
  PlaySpan(session, before, 0, frames, c.block);
  session.plugin->Processor()->setProcessing(false);
  session.plugin->Processor()->setProcessing(true);
  session.out.clear();
  const std::vector<double> in = Tones(frames);
  PlaySpan(session, in, 0, frames, c.block);
  ASSERT_EQ(session.ReportedLatency(), latency);
  const auto delayed = [&](size_t i) {
    return i >= static_cast<size_t>(latency) ? in[i - static_cast<size_t>(latency)] : 0.0;
  };
  EXPECT_LT(LargestError(session.out, 0, frames, delayed), kTolerance);
}

// From 1x to the case's factor while tones play: the old factor fades out over 5 ms, the new one
// starts where the fade ends (within the block), and from there the output is the input delayed
// by the new latency, faded in over 5 ms; no block is held back while the resamplers fill.
TEST_P(FirstBlockTest, AfterAChangeOfFactorNothingIsLostBeyondTheFillUp) {
  const FirstBlockCase& c = GetParam();
  HostSession session(Passing() + Settings{{"OS mode", 0.0}});
  ASSERT_TRUE(session.Ok());
  ASSERT_TRUE(session.Start(c.block));
  ASSERT_EQ(session.ReportedLatency(), 0);
  std::vector<double> in;
  size_t played = 0;
  auto playBlock = [&](IParameterChanges* changes) {
    while (in.size() < played + static_cast<size_t>(c.block)) in.push_back(ToneAt(in.size()));
    session.Play(in, played, c.block, changes);
    played += static_cast<size_t>(c.block);
  };
  while (played < 4096) playBlock(nullptr);

  ferrolith::host::ParameterChangeList change;
  change.Add(session.Id("OS mode"), 0, session.Normalized("OS mode", c.osIndex));
  playBlock(&change);
  // The factor is prepared by the plug-in's worker while the old one plays; the fade begins at
  // the start of the first block that finds it ready, and the switch follows 5 ms later.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  size_t fadeStart = 0;
  while (session.ReportedLatency() == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the factor never changed";
    const bool faded = std::fabs(session.out.back()) < 1e-12 || std::fabs(session.out.back() - in[played - 1]) > 1e-9;
    if (fadeStart == 0 && faded) fadeStart = played - static_cast<size_t>(c.block);
    if (fadeStart == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    playBlock(nullptr);
  }
  if (fadeStart == 0) fadeStart = played - static_cast<size_t>(c.block);
  constexpr size_t kFade = 240; // 5 ms at 48 kHz
  const size_t switchAt = fadeStart + kFade;
  const int latency = session.ReportedLatency();
  const size_t end = switchAt + static_cast<size_t>(latency) + 2 * kFade + static_cast<size_t>(c.block);
  while (played < end) playBlock(nullptr);

  // Before the switch: the old factor, fading out.
  const auto fadingOut = [&](size_t i) {
    const double fade = i < fadeStart ? 1.0 : std::max(0.0, 1.0 - static_cast<double>(i + 1 - fadeStart) / kFade);
    return fade * in[i];
  };
  EXPECT_LT(LargestError(session.out, 0, switchAt, fadingOut), 1e-9) << "before the switch";
  // From the switch on: the input from there, faded in and delayed by the new latency; the whole
  // output fades in from the switch on as well.
  const auto fadingIn = [&](size_t i) {
    const double output = std::min(1.0, static_cast<double>(i + 1 - switchAt) / kFade);
    if (i < switchAt + static_cast<size_t>(latency)) return 0.0;
    const size_t source = i - static_cast<size_t>(latency);
    const double input = std::min(1.0, static_cast<double>(source + 1 - switchAt) / kFade);
    return output * input * in[source];
  };
  // The resamplers round the corners of the fade-in a little (a kink of 0.1 % of full scale per
  // sample); a lost block would differ by the signal itself.
  constexpr double kFadeTolerance = 1e-3;
  EXPECT_LT(LargestError(session.out, switchAt, end, fadingIn), kFadeTolerance) << "after the switch at " << switchAt;
}

std::vector<FirstBlockCase> AllCases() {
  std::vector<FirstBlockCase> cases;
  for (const int osIndex : {1, 3, 6})
    for (const int block : {64, 512, 8192}) cases.push_back({osIndex, block});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Factors, FirstBlockTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<FirstBlockCase>& param) { return Name(param.param); });

// "Enable MB" while tones play (the IIR split keeps the latency): the single band fades out, the
// split starts where the fade ends, within the block, and fades in; nothing is quiet for longer
// than the two fades and, oversampled, the new chain's resampler fill-up.
class ChainChangeTest : public ::testing::TestWithParam<FirstBlockCase> {};

TEST_P(ChainChangeTest, AChangeOfChainIsQuietNoLongerThanItsFades) {
  const FirstBlockCase& c = GetParam();
  HostSession session(Passing() + Settings{{"OS mode", static_cast<double>(c.osIndex)}, {"Enable MB", 0.0}});
  ASSERT_TRUE(session.Ok());
  ASSERT_TRUE(session.Start(c.block));
  const int latency = session.ReportedLatency();
  const size_t lead = static_cast<size_t>(std::max(c.block, 4096));
  const size_t frames = lead + 3 * static_cast<size_t>(std::max(c.block, 4096));
  const std::vector<double> in = Tones(frames);
  ferrolith::host::ParameterChangeList change;
  change.Add(session.Id("Enable MB"), 0, 1.0);
  for (size_t start = 0; start < frames; start += static_cast<size_t>(c.block))
    session.Play(in, start, c.block, start == lead ? &change : nullptr);
  EXPECT_EQ(session.ReportedLatency(), latency);
  int quiet = 0;
  int longest = 0;
  for (size_t i = lead; i < frames; ++i) {
    quiet = std::fabs(session.out[i]) < 0.002 ? quiet + 1 : 0;
    longest = std::max(longest, quiet);
  }
  EXPECT_GT(longest, 0) << "the chains fade";
  EXPECT_LE(longest, 2 * 240 + latency);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ChainChangeTest,
                         ::testing::Values(FirstBlockCase{0, 512}, FirstBlockCase{0, 8192}, FirstBlockCase{3, 512},
                                           FirstBlockCase{3, 8192}),
                         [](const ::testing::TestParamInfo<FirstBlockCase>& param) { return Name(param.param); });

// Offline a change of factor lands at the same sample in every render, so renders repeat exactly.
TEST(OfflineFactorChangeTest, RendersWithAChangeOfFactorRepeatExactly) {
  auto render = [] {
    HostSession session(Passing() + Settings{{"OS mode", 0.0}});
    EXPECT_TRUE(session.Ok() && session.Start(512, true));
    const std::vector<double> in = Tones(96 * 512);
    for (size_t start = 0; start < in.size(); start += 512) {
      ferrolith::host::ParameterChangeList change;
      if (start == 8192) change.Add(session.Id("OS mode"), 100, session.Normalized("OS mode", 3.0));
      session.Play(in, start, 512, change.Empty() ? nullptr : &change);
    }
    EXPECT_GT(session.ReportedLatency(), 0);
    return session.out;
  };
  const std::vector<double> first = render();
  const std::vector<double> second = render();
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(second[i], first[i]) << "sample " << i;
}

} // namespace
} // namespace pathtest

// The oversampling factor and the chain changed while the host plays, by every path a host or
// the editor has (a process() queue, the controller, a state restore, the editor itself), with a
// host that offers no run loop. Each change is heard; the stored value and the saved state hold
// it; at every block the latency the host reads is the delay of what that block played, and the
// host hears of a new one (kLatencyChanged) by its next main-thread call.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Ferrolith.h"
#include "HostSession.h"
#include "ParameterChangeList.h"

using namespace ferrolith;

namespace pathtest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

enum class Path { kProcessQueue, kController, kState, kEditor };

struct ChangeCase {
  const char* name;
  Settings from; // besides Passing()
  PlainSetting to;
};

const ChangeCase kChanges[] = {
    {"OSMode1xTo8x", {{"OS mode", 0}}, {"OS mode", 3}},
    {"OSMode8xTo2x", {{"OS mode", 3}}, {"OS mode", 1}},
    {"EnableMB", {{"Enable MB", 0}, {"MB linearphase mode", 1}}, {"Enable MB", 1}},
    {"LinearPhaseOn", {{"Enable MB", 1}, {"MB linearphase mode", 0}}, {"MB linearphase mode", 1}},
    {"LinearPhaseOffAt8x", {{"OS mode", 3}, {"Enable MB", 1}, {"MB linearphase mode", 1}}, {"MB linearphase mode", 0}},
};

struct PathCase {
  ChangeCase change;
  Path path;
  int block;
};

std::string PathName(Path path) {
  switch (path) {
    case Path::kProcessQueue: return "ProcessQueue";
    case Path::kController: return "Controller";
    case Path::kState: return "State";
    case Path::kEditor: return "Editor";
  }
  return "";
}

std::string Name(const PathCase& c) {
  return std::string(c.change.name) + "_" + PathName(c.path) + "_" + std::to_string(c.block);
}

void PrintTo(const PathCase& c, std::ostream* os) { *os << Name(c); }

std::vector<PathCase> AllCases() {
  std::vector<PathCase> cases;
  for (const ChangeCase& change : kChanges)
    for (const Path path : {Path::kProcessQueue, Path::kController, Path::kState, Path::kEditor})
      for (const int block : {512, 8192}) cases.push_back({change, path, block});
  return cases;
}

// Impulses far enough apart that each comes out before the next goes in, at every latency.
constexpr int kPeriod = 4096;
constexpr int kFirstImpulse = 300;
constexpr double kImpulse = 0.25; // below every ceiling

bool IsImpulseAt(size_t i) { return i % kPeriod == kFirstImpulse; }

class ParameterPathTest : public ::testing::TestWithParam<PathCase> {
protected:
  // Hands the change to the instance by the case's path; a process() queue goes with `queue`.
  void Change(HostSession& session, const PathCase& c, ferrolith::host::ParameterChangeList& queue) {
    const ParamID id = session.Id(c.change.to.title);
    const ParamValue normalized = session.Normalized(c.change.to.title, c.change.to.value);
    switch (c.path) {
      case Path::kProcessQueue: queue.Add(id, 0, normalized); break;
      case Path::kController: session.plugin->Controller()->setParamNormalized(id, normalized); break;
      case Path::kState: {
        std::string error;
        ASSERT_TRUE(ferrolith::render::ApplyThroughState(*session.plugin, {c.change.to}, error)) << error;
        break;
      }
      case Path::kEditor: session.Plug().SetParameterAndNotify(static_cast<int>(id), false, c.change.to.value); break;
    }
  }
};

TEST_P(ParameterPathTest, TheChangeIsHeardStoredAndReportedAtTheBlockItIsHeard) {
  const PathCase& c = GetParam();
  const Settings before = Passing() + c.change.from;
  Settings after = before;
  after.push_back(c.change.to);
  const int latencyBefore = LatencyOf(before, c.block);
  const int latencyAfter = LatencyOf(after, c.block);
  ASSERT_NE(latencyBefore, latencyAfter);

  HostSession session(before);
  ASSERT_TRUE(session.Ok());
  ASSERT_TRUE(session.Start(c.block));
  ASSERT_EQ(session.ReportedLatency(), latencyBefore);
  const ParamID id = session.Id(c.change.to.title);
  const int noticesBefore = session.LatencyNotices();

  // The impulse train, long enough for the lead, the change and the impulses after it.
  const int settle = std::max(latencyBefore, latencyAfter) + 2 * kPeriod;
  std::vector<double> signal;
  std::vector<int> reported; // the latency read after each block
  // After each block the host reads the latency, then confirms processing on its main thread: a
  // call that carries a pending notice, the host offering no run loop. Reading or writing a
  // value carries none: Ardour does both inside its own preset load.
  std::vector<int> notices;
  auto play = [&](IParameterChanges* changes) {
    const size_t start = signal.size();
    for (int i = 0; i < c.block; ++i) signal.push_back(IsImpulseAt(start + static_cast<size_t>(i)) ? kImpulse : 0.0);
    session.Play(signal, start, c.block, changes);
    reported.push_back(session.ReportedLatency());
    session.plugin->Processor()->setProcessing(true);
    notices.push_back(session.LatencyNotices() - noticesBefore);
  };
  while (static_cast<int>(signal.size()) < settle) play(nullptr);

  ferrolith::host::ParameterChangeList queue;
  Change(session, c, queue);
  play(queue.Empty() ? nullptr : &queue);
  // Until the new chain plays, blocks go on as a host's would; the worker prepares meanwhile.
  int switchBlock = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    if (switchBlock < 0 && reported.back() != latencyBefore) switchBlock = static_cast<int>(reported.size()) - 1;
    if (switchBlock >= 0 && static_cast<int>(signal.size()) >= (switchBlock + 1) * c.block + settle) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the change was never heard";
    if (switchBlock < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    play(nullptr);
  }
  EXPECT_EQ(reported.back(), latencyAfter);
  // kLatencyChanged: none before the block that switched, one by the main-thread call after it.
  for (size_t b = 0; b < notices.size(); ++b)
    ASSERT_EQ(notices[b], static_cast<int>(b) < switchBlock ? 0 : 1) << "after block " << b;

  // Every impulse heard came out after the latency read after the block it came out in.
  int heardBefore = 0;
  int heardAfter = 0;
  for (size_t p = kFirstImpulse; p + kPeriod <= session.out.size(); p += kPeriod) {
    const auto begin = session.out.begin() + static_cast<std::ptrdiff_t>(p);
    const auto peak =
        std::max_element(begin, begin + kPeriod, [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    if (std::fabs(*peak) < 0.5 * kImpulse) continue; // faded out or in
    const auto at = static_cast<size_t>(peak - session.out.begin());
    const int delay = static_cast<int>(at - p);
    EXPECT_EQ(delay, reported[at / static_cast<size_t>(c.block)]) << "impulse at " << p;
    (delay == latencyBefore ? heardBefore : heardAfter) += 1;
  }
  EXPECT_GT(heardBefore, 0);
  EXPECT_GT(heardAfter, 0);

  // Stored: the parameter and the saved state hold the new value.
  const ParamValue expected = session.Normalized(c.change.to.title, c.change.to.value);
  EXPECT_DOUBLE_EQ(session.plugin->Controller()->getParamNormalized(id), expected);
  std::vector<uint8_t> state;
  ASSERT_TRUE(session.plugin->GetState(state));
  HostSession restored({});
  ASSERT_TRUE(restored.Ok());
  ASSERT_EQ(restored.plugin->SetState(state), kResultOk);
  EXPECT_DOUBLE_EQ(restored.plugin->Controller()->getParamNormalized(id), expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, ParameterPathTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<PathCase>& param) { return Name(param.param); });

} // namespace
} // namespace pathtest

// Every change of latency reaches the host while it plays at real-time pace, whether it offers a
// run loop or not: the oversampling factor changed by every path a host has (a process() queue,
// the controller, a state restore, and a queue with the controller together, as most hosts
// send a change), with the audio thread beside the host's main thread. The host is told
// (restartComponent(kLatencyChanged)) once, within 100 ms of the latency changing, never from
// the audio thread nor inside one of its calls; with a run loop, on its main thread by the
// tick. The latency it reads then, and after every block, is the delay of what it hears.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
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
using Clock = std::chrono::steady_clock;
using ferrolith::host::ComponentHandler;
using ferrolith::host::HostCallMark;

enum class Path { kProcessQueue, kController, kState, kQueueAndController };

struct LatencyCase {
  const char* name;
  Settings from; // besides Passing()
  PlainSetting to;
};

// "OS mode" indices: 0 Off, 1 2x, 2 4x, 3 8x, 4 16x, 8 256x.
const LatencyCase kLatencyCases[] = {
    {"OffTo8x", {{"OS mode", 0}}, {"OS mode", 3}},
    {"8xToOff", {{"OS mode", 3}}, {"OS mode", 0}},
    {"8xTo256x", {{"OS mode", 3}}, {"OS mode", 8}},
    {"OffTo2xIIRBands", {{"OS mode", 0}, {"Enable MB", 1}, {"MB linearphase mode", 0}}, {"OS mode", 1}},
    {"4xTo16xLinearPhase", {{"OS mode", 2}, {"Enable MB", 1}, {"MB linearphase mode", 1}}, {"OS mode", 4}},
};

struct NoticeCase {
  LatencyCase change;
  Path path;
  bool runLoop;
};

std::string PathName(Path path) {
  switch (path) {
    case Path::kProcessQueue: return "ProcessQueue";
    case Path::kController: return "Controller";
    case Path::kState: return "State";
    case Path::kQueueAndController: return "QueueAndController";
  }
  return "";
}

std::string Name(const NoticeCase& c) {
  return std::string(c.change.name) + "_" + PathName(c.path) + (c.runLoop ? "_RunLoop" : "_NoRunLoop");
}

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << Name(c); }

std::vector<NoticeCase> AllNoticeCases() {
  std::vector<NoticeCase> cases;
  for (const LatencyCase& change : kLatencyCases)
    for (const Path path : {Path::kProcessQueue, Path::kController, Path::kState, Path::kQueueAndController})
      for (const bool runLoop : {false, true}) cases.push_back({change, path, runLoop});
  return cases;
}

constexpr int kBlock = 512;
constexpr auto kBlockTime = std::chrono::nanoseconds(static_cast<int64_t>(1e9 * kBlock / kRate));
// Impulses far enough apart that each comes out before the next goes in, at every latency here.
constexpr int kPeriod = 8192;
constexpr int kFirstImpulse = 300;
constexpr double kImpulse = 0.25; // below every ceiling
constexpr auto kToldWithin = std::chrono::milliseconds(100);
constexpr auto kTickInterval = std::chrono::milliseconds(20); // the host's run loop
constexpr auto kReadInterval = std::chrono::milliseconds(10); // the host's main-thread reads
// Watched after the notice for a second one.
constexpr auto kWatchAfterNotice = std::chrono::milliseconds(250);

constexpr int kHostMark = 1; // the test host's own calls on its main thread

struct Block {
  Clock::time_point end; // when the host had read the latency after it
  int latency;           // the latency read after it
};

struct Notice {
  Clock::time_point at;
  int32 flags;
  int latency; // read inside the notice, as Ardour reads it
  std::thread::id thread;
  int markOnStack;
};

class LatencyNoticeTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(LatencyNoticeTest, TheHostIsToldWithin100msAndReadsTheDelayItHears) {
  const NoticeCase& c = GetParam();
  const Settings before = Passing() + c.change.from;
  Settings after = before;
  after.push_back(c.change.to);
  const int latencyBefore = LatencyOf(before, kBlock);
  const int latencyAfter = LatencyOf(after, kBlock);
  ASSERT_NE(latencyBefore, latencyAfter);
  ASSERT_LT(std::max(latencyBefore, latencyAfter) + kFirstImpulse, kPeriod);

  // Declared before the session: the plug-in may tell its host until the session ends.
  std::mutex noticesMutex;
  std::vector<Notice> notices;
  ferrolith::host::ManualRunLoop loop;
  HostSession session(before, c.runLoop ? &loop : nullptr);
  ASSERT_TRUE(session.Ok());
  ASSERT_TRUE(session.Start(kBlock));
  ASSERT_EQ(session.ReportedLatency(), latencyBefore);
  const ParamID id = session.Id(c.change.to.title);
  const ParamValue normalized = session.Normalized(c.change.to.title, c.change.to.value);

  session.handler.OnRestart([&](int32 flags) {
    const int latency = static_cast<int>(session.plugin->Processor()->getLatencySamples());
    const std::lock_guard lock(noticesMutex);
    notices.push_back({Clock::now(), flags, latency, std::this_thread::get_id(), session.handler.callOnStack.load()});
  });

  // The audio thread: a block every kBlockTime, the latency read after each.
  std::atomic<bool> stop{false};
  std::atomic<bool> queueChange{false};
  std::atomic<size_t> framesPlayed{0};
  std::atomic<size_t> switchedAt{0}; // frames played when the new latency was first read; 0: not yet
  std::vector<Block> blocks;
  std::thread::id audioThread;
  std::thread audio([&] {
    audioThread = std::this_thread::get_id();
    std::vector<double> signal;
    auto next = Clock::now();
    while (!stop.load()) {
      std::this_thread::sleep_until(next);
      next = std::max(next + kBlockTime, Clock::now() - kBlockTime);
      const size_t start = signal.size();
      for (int i = 0; i < kBlock; ++i)
        signal.push_back((start + static_cast<size_t>(i)) % kPeriod == kFirstImpulse ? kImpulse : 0.0);
      ferrolith::host::ParameterChangeList queue;
      if (queueChange.exchange(false)) queue.Add(id, 0, normalized);
      session.Play(signal, start, kBlock, queue.Empty() ? nullptr : &queue);
      const int latency = static_cast<int>(session.plugin->Processor()->getLatencySamples());
      blocks.push_back({Clock::now(), latency});
      if (latency == latencyAfter && switchedAt.load() == 0) switchedAt.store(signal.size());
      framesPlayed.store(signal.size());
    }
  });

  // The host's main thread: its run loop's tick, or (without one) a value read between blocks.
  auto lastTick = Clock::now();
  auto hostMainThread = [&] {
    if (c.runLoop && Clock::now() - lastTick >= kTickInterval) {
      lastTick = Clock::now();
      loop.Fire();
    } else if (!c.runLoop) {
      const HostCallMark mark(session.handler, kHostMark);
      (void)session.plugin->Controller()->getParamNormalized(id);
    }
    std::this_thread::sleep_for(kReadInterval);
  };
  const size_t lead = static_cast<size_t>(latencyBefore + 2 * kPeriod);
  while (framesPlayed.load() < lead) hostMainThread();

  const Clock::time_point changed = Clock::now();
  {
    const HostCallMark mark(session.handler, kHostMark);
    switch (c.path) {
      case Path::kProcessQueue: queueChange.store(true); break;
      case Path::kQueueAndController:
        session.plugin->Controller()->setParamNormalized(id, normalized);
        queueChange.store(true);
        break;
      case Path::kController: session.plugin->Controller()->setParamNormalized(id, normalized); break;
      case Path::kState: {
        std::string error;
        EXPECT_TRUE(ferrolith::render::ApplyThroughState(*session.plugin, {c.change.to}, error)) << error;
        break;
      }
    }
  }
  // A latency the call itself changed counts from the call's return.
  const bool changedInCall = static_cast<int>(session.plugin->Processor()->getLatencySamples()) == latencyAfter;
  const Clock::time_point callReturned = Clock::now();

  // Plays on until the host was told, the new delay was heard twice, and a while past both.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  std::optional<Clock::time_point> toldAt;
  auto heardTwiceAfterSwitch = [&] {
    const size_t at = switchedAt.load();
    return at != 0 && framesPlayed.load() >= at + static_cast<size_t>(latencyAfter + 2 * kPeriod);
  };
  while (!toldAt || Clock::now() - *toldAt < kWatchAfterNotice || !heardTwiceAfterSwitch()) {
    if (Clock::now() > deadline) break;
    hostMainThread();
    if (!toldAt) {
      const std::lock_guard lock(noticesMutex);
      for (const Notice& n : notices)
        if (n.at >= changed && (n.flags & kLatencyChanged) != 0) toldAt = n.at;
    }
  }
  stop.store(true);
  audio.join();
  const std::lock_guard lock(noticesMutex);
  ASSERT_TRUE(toldAt) << "the host was never told";

  // When the latency changed: the call's return, or the block after which the host read it.
  Clock::time_point latencyChanged = callReturned;
  size_t switchBlock = blocks.size();
  for (size_t b = 0; b < blocks.size(); ++b)
    if (blocks[b].latency == latencyAfter) {
      switchBlock = b;
      break;
    }
  ASSERT_LT(switchBlock, blocks.size()) << "the new latency never came";
  if (!changedInCall) latencyChanged = blocks[switchBlock].end;

  int told = 0;
  for (const Notice& n : notices) {
    if (n.at < changed || (n.flags & kLatencyChanged) == 0) continue;
    ++told;
    EXPECT_EQ(n.latency, latencyAfter) << "the latency read inside the notice";
    EXPECT_NE(n.thread, audioThread) << "told from the audio thread";
    EXPECT_EQ(n.markOnStack, 0) << "told inside the host's own call";
    if (c.runLoop) {
      EXPECT_EQ(n.thread, std::this_thread::get_id()) << "told off the run loop that ticks";
    }
    EXPECT_LE(n.at - latencyChanged, kToldWithin)
        << "told after " << std::chrono::duration<double, std::milli>(n.at - latencyChanged).count() << " ms";
  }
  EXPECT_EQ(told, 1) << "told more than once";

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
    EXPECT_EQ(delay, blocks[at / static_cast<size_t>(kBlock)].latency) << "impulse at " << p;
    (delay == latencyBefore ? heardBefore : heardAfter) += 1;
  }
  EXPECT_GT(heardBefore, 0);
  EXPECT_GT(heardAfter, 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, LatencyNoticeTest, ::testing::ValuesIn(AllNoticeCases()),
                         [](const ::testing::TestParamInfo<NoticeCase>& param) { return Name(param.param); });

} // namespace
} // namespace pathtest

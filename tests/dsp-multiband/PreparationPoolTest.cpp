// The process's preparation threads: every instance's workers share them, never more than the
// usable cores; instances that only play add none; each worker's builds run one at a time in the
// order asked; and a worker that goes while others hold every thread neither waits for them nor
// builds.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "DesignWorker.h"
#include "PreparationPool.h"
#include "PreparationStop.h"
#include "ProcessingEngine.h"
#include "UsableCores.h"

using namespace ferrolith;

namespace {

// Every thread of this process, the pool's and any other.
int32_t ProcessThreads() {
  const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
  return static_cast<int32_t>(std::distance(begin(tasks), end(tasks)));
}

int32_t PoolLimit() { return std::max(1, UsableCores()); }

void AwaitTrue(const std::function<bool()>& done) {
  while (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// A stand-in build that takes a while, or runs until abandoned, and notes how builds overlap and
// in what order they ran.
struct Order {
  int32_t id = 0;
  bool endless = false;
  bool operator==(const Order&) const = default;
};

struct BuildLog {
  std::atomic<int32_t> started{0};
  std::atomic<int32_t> running{0};
  std::atomic<int32_t> mostAtOnce{0};
};

BuildLog everyWorker;

struct Product {
  void Design(const Order& order) {
    everyWorker.started.fetch_add(1);
    const int32_t running = everyWorker.running.fetch_add(1) + 1;
    int32_t most = everyWorker.mostAtOnce.load();
    while (running > most && !everyWorker.mostAtOnce.compare_exchange_weak(most, running)) {
    }
    ids.push_back(order.id);
    overlapped = overlapped || inside.exchange(true);
    try {
      do {
        ThrowIfPreparationAbandoned();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } while (order.endless);
    } catch (const PreparationAbandoned&) {
      inside = false;
      everyWorker.running.fetch_sub(1);
      throw;
    }
    inside = false;
    everyWorker.running.fetch_sub(1);
    designed = order;
  }
  bool Matches(const Order& order) const { return designed == order; }
  void Release() { designed = {}; }

  Order designed;
  std::vector<int32_t> ids; // of every build begun, in order
  std::atomic<bool> inside{false};
  bool overlapped = false;
};

using Worker = DesignWorker<Product, Order>;

// The product designed for `order`, taken (to be handed back); products of earlier requests are
// handed back at once, as the audio thread does.
Product& AwaitDesigned(Worker& worker, const Order& order) {
  for (;;) {
    const uint32_t events = worker.Events();
    if (Product* product = worker.TakeResult()) {
      if (product->designed == order) return *product;
      worker.ReturnSet();
    }
    worker.AwaitEvent(events, std::chrono::milliseconds(100));
  }
}

// Scheduled (three times) while it runs, a task runs once more after that run; scheduled from
// many threads at once, no two of its runs overlap.
TEST(PreparationPool, ATaskScheduledWhileItRunsRunsOnceMoreAfterAndNeverAlongsideItself) {
  struct Counts {
    std::atomic<int32_t> runs{0};
    std::atomic<int32_t> inside{0};
    std::atomic<bool> hold{true};
    std::atomic<bool> overlapped{false};
  } counts;
  PoolTask task(
      [](void* context) {
        auto& c = *static_cast<Counts*>(context);
        if (c.inside.fetch_add(1) != 0) c.overlapped = true;
        c.runs.fetch_add(1);
        while (c.hold.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        c.inside.fetch_sub(1);
      },
      &counts);
  PreparationPool::Process().Standby();
  task.Schedule();
  AwaitTrue([&] { return counts.runs.load() == 1; });
  for (int32_t i = 0; i < 3; ++i) task.Schedule();
  counts.hold = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  AwaitTrue([&] { return counts.runs.load() == 2 || std::chrono::steady_clock::now() > deadline; });
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(counts.runs.load(), 2);

  std::vector<std::thread> askers;
  for (int32_t a = 0; a < 4; ++a) {
    askers.emplace_back([&] {
      for (int32_t i = 0; i < 300; ++i) task.Schedule();
    });
  }
  for (auto& asker : askers) asker.join();
  task.Withdraw();
  EXPECT_FALSE(counts.overlapped.load());
}

// Each worker's requests, made faster than they are built, are built one at a time and in the
// order made (the ones replaced before they began are skipped), the newest last; the workers
// of 64 instances asking at once share the pool, which holds no more threads than the usable
// cores and is the only thread their work adds.
TEST(PreparationPool, ManyWorkersShareAtMostTheUsableCoresAndEachKeepsItsOrder) {
  constexpr int32_t kWorkers = 64;
  constexpr int32_t kRequests = 20;
  const int32_t othersBefore = ProcessThreads() - PreparationPool::Process().Threads();
  std::vector<std::unique_ptr<Worker>> workers;
  for (int32_t w = 0; w < kWorkers; ++w) {
    workers.push_back(std::make_unique<Worker>());
    workers.back()->Start();
  }
  for (int32_t r = 1; r <= kRequests; ++r) {
    for (auto& worker : workers) worker->Request({r, false});
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  for (auto& worker : workers) {
    const Product& product = AwaitDesigned(*worker, {kRequests, false});
    EXPECT_FALSE(product.overlapped);
    EXPECT_TRUE(std::adjacent_find(product.ids.begin(), product.ids.end(), std::greater_equal<>()) == product.ids.end())
        << "built out of order or twice";
    EXPECT_EQ(product.ids.back(), kRequests);
    worker->ReturnSet();
  }
  // The pool's threads never end: the count now is the most it held.
  EXPECT_LE(PreparationPool::Process().Threads(), PoolLimit());
  EXPECT_LE(everyWorker.mostAtOnce.load(), PoolLimit());
  EXPECT_EQ(ProcessThreads() - PreparationPool::Process().Threads(), othersBefore);
}

// Every thread the pool may hold runs a build that ends only when abandoned; a worker asked
// meanwhile waits in the queue. Destroying it returns without waiting for the others, and its
// build never begins; destroying the others stops their builds.
TEST(PreparationPool, AWorkerThatGoesWhileOthersHoldEveryThreadNeitherWaitsNorBuilds) {
  const int32_t limit = PoolLimit();
  const int32_t startedBefore = everyWorker.started.load();
  std::vector<std::unique_ptr<Worker>> busy;
  for (int32_t w = 0; w < limit; ++w) {
    busy.push_back(std::make_unique<Worker>());
    busy.back()->Start();
    busy.back()->Request({1, true});
  }
  AwaitTrue([&] { return everyWorker.started.load() == startedBefore + limit; });
  auto queued = std::make_unique<Worker>();
  queued->Request({2, false});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  queued.reset(); // the busy builds never end by themselves: waiting for one would hang here
  busy.clear();
  EXPECT_EQ(everyWorker.started.load(), startedBefore + limit) << "the queued build began";
  EXPECT_EQ(everyWorker.running.load(), 0);
}

// Engines prepared at Off and playing (10 s of audio; at most their meters' history room is
// populated, quick work) add no thread once the pool stands by; the first engine made ready in
// a process starts its one standing thread, as the audio thread could not start one when asking
// later.
TEST(PreparationPool, InstancesThatOnlyPlayAddNoThread) {
  constexpr int32_t kEngines = 16;
  constexpr int32_t kBlock = 512;
  EngineSetup setup;
  setup.sampleRate = 48000.0;
  setup.maxBlockSize = kBlock;
  GlobalSettings settings;
  ProcessingEngine first;
  first.Prepare(setup, settings);
  EXPECT_GE(PreparationPool::Process().Threads(), 1);
  const int32_t before = ProcessThreads();
  std::vector<std::unique_ptr<ProcessingEngine>> engines;
  for (int32_t e = 0; e < kEngines; ++e) {
    engines.push_back(std::make_unique<ProcessingEngine>());
    engines.back()->Prepare(setup, settings);
  }
  std::vector<double> left(kBlock, 0.25);
  std::vector<double> right(kBlock, -0.25);
  const double* in[2] = {left.data(), right.data()};
  std::vector<double> outLeft(kBlock);
  std::vector<double> outRight(kBlock);
  double* out[2] = {outLeft.data(), outRight.data()};
  const BlockContext context;
  for (int32_t b = 0; b < static_cast<int32_t>(10 * setup.sampleRate) / kBlock; ++b)
    for (auto& engine : engines) engine->Process(in, out, 2, 2, kBlock, settings, context);
  EXPECT_EQ(ProcessThreads(), before);
  for (auto& engine : engines) EXPECT_EQ(engine->FactorPreparer().DesignsFinished(), 0U);
}

} // namespace

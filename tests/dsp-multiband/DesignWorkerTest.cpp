// The worker thread every long preparation runs on: a build it no longer needs stops (the
// instance goes, a request makes it useless, a new setup), a build that fails leaves the worker
// running and tells the asker, and nothing the audio thread holds keeps it from stopping.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "DesignWorker.h"
#include "PreparationStop.h"

using namespace ferrolith;

namespace {

// What a request asks of the stand-in build: to run until abandoned, to fail, or to finish.
enum class Outcome { kEndless, kFails, kFinishes };

struct Order {
  int32_t id = 0;
  Outcome outcome = Outcome::kFinishes;
  bool operator==(const Order&) const = default;
};

std::atomic<int32_t> buildsStarted{0};

struct Product {
  void Design(const Order& order) {
    buildsStarted.fetch_add(1);
    designed.reset();
    if (order.outcome == Outcome::kFails) throw std::bad_alloc();
    while (order.outcome == Outcome::kEndless) {
      ThrowIfPreparationAbandoned(); // as the real build's loops do, every few milliseconds
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    designed = order;
  }
  bool Matches(const Order& order) const { return designed == order; }
  void Release() {
    designed.reset();
    ++releases;
  }
  std::optional<Order> designed;
  int32_t releases = 0;
};

using Worker = DesignWorker<Product, Order>;

// The worker's answer to what was asked last: its product (taken and handed back) or a failure.
Product* AwaitProduct(Worker& worker) {
  for (;;) {
    const uint32_t events = worker.Events();
    if (Product* product = worker.TakeResult()) return product;
    if (worker.NewestRequestFailed()) return nullptr;
    worker.AwaitEvent(events, std::chrono::seconds(1));
  }
}

void AwaitBuildsStarted(int32_t count) {
  while (buildsStarted.load() < count) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// The worker answers with a product designed for `order`, which goes back to it.
void ExpectDesignedFor(Worker& worker, const Order& order) {
  Product* product = AwaitProduct(worker);
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(product->designed, order);
  worker.ReturnSet();
}

// A worker busy with a build that runs until it is abandoned.
void StartEndlessBuild(Worker& worker) {
  buildsStarted = 0;
  worker.Start();
  worker.Request({1, Outcome::kEndless});
  AwaitBuildsStarted(1);
}

TEST(DesignWorker, DestroyingItStopsABuildUnderWay) {
  auto worker = std::make_unique<Worker>();
  StartEndlessBuild(*worker);
  worker.reset(); // returns only once the build has stopped
}

// The stopped build's storage is not freed: the newer request's design reuses it.
TEST(DesignWorker, ARequestThatMakesTheBuildUselessStopsIt) {
  Worker worker;
  StartEndlessBuild(worker);
  worker.Request({2, Outcome::kFinishes}, true);
  Product* product = AwaitProduct(worker);
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(product->designed, (Order{2, Outcome::kFinishes}));
  EXPECT_EQ(product->releases, 0);
  worker.ReturnSet();
}

TEST(DesignWorker, AbandonDropsTheRunningBuildAndTheWorkerServesTheNextRequest) {
  Worker worker;
  StartEndlessBuild(worker);
  const uint32_t finished = worker.DesignsFinished();
  worker.Abandon(); // a new setup: the build is stale
  worker.Request({3, Outcome::kFinishes});
  ExpectDesignedFor(worker, {3, Outcome::kFinishes});
  EXPECT_EQ(worker.DesignsFinished(), finished + 1) << "the abandoned build published nothing";
}

TEST(DesignWorker, AFailedBuildIsReportedAndTheWorkerGoesOn) {
  Worker worker;
  worker.Start();
  worker.Request({1, Outcome::kFails});
  EXPECT_EQ(AwaitProduct(worker), nullptr);
  EXPECT_TRUE(worker.NewestRequestFailed());
  worker.Request({2, Outcome::kFinishes});
  EXPECT_FALSE(worker.NewestRequestFailed()) << "a new request has not failed";
  ExpectDesignedFor(worker, {2, Outcome::kFinishes});
}

// The audio thread holds the product (taken, not yet handed back) when the instance goes, with a
// newer request waiting: the worker, waiting to reclaim it, still stops.
TEST(DesignWorker, DestroyingItWhileTheProductIsTakenDoesNotHang) {
  auto worker = std::make_unique<Worker>();
  worker->Start();
  worker->Request({1, Outcome::kFinishes});
  ASSERT_NE(AwaitProduct(*worker), nullptr);
  worker->Request({2, Outcome::kFinishes});
  std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the worker waits to reclaim it
  worker.reset();
}

// A thread that waits for an answer can be woken by a third thread that needs it.
TEST(DesignWorker, WakeWaitersEndsAWait) {
  Worker worker;
  StartEndlessBuild(worker);
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    worker.WakeWaiters();
  });
  worker.AwaitEvent(worker.Events(), std::chrono::hours(1)); // returns at the wake-up
  waker.join();
  EXPECT_EQ(worker.TakeResult(), nullptr);
}

} // namespace

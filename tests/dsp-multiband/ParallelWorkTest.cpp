#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

#include "ParallelWork.h"
#include "PreparationStop.h"
#include "UsableCores.h"

using namespace ferrolith;

namespace {

TEST(ParallelWork, EveryJobRunsOnceWhateverTheSpreadAndNesting) {
  for (WorkSpread spread : {WorkSpread::kCallerOnly, WorkSpread::kFewCores}) {
    for (int32_t count : {0, 1, 3, 64}) {
      std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(count) * 8);
      // Each job spreads eight more: the pool runs out, and the rest run on their callers.
      RunInParallel(
          count,
          [&](int32_t job) {
            RunInParallel(
                8, [&](int32_t inner) { runs[static_cast<size_t>(job * 8 + inner)].fetch_add(1); }, spread);
          },
          spread);
      for (const auto& n : runs) ASSERT_EQ(n.load(), 1) << count;
    }
  }
}

// How many threads run a list of `jobs` jobs at once: each job waits (10 s at most) until
// `expected` jobs have begun, so the threads the list gets each hold one meanwhile.
int32_t ThreadsAtOnce(int32_t jobs, int32_t expected) {
  std::atomic<int32_t> begun{0};
  std::atomic<int32_t> running{0};
  std::atomic<int32_t> most{0};
  RunInParallel(jobs, [&](int32_t) {
    begun.fetch_add(1);
    const int32_t now = running.fetch_add(1) + 1;
    int32_t seen = most.load();
    while (seen < now && !most.compare_exchange_weak(seen, now)) {
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (begun.load() < expected && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    running.fetch_sub(1);
  });
  return most.load();
}

// A worker leaves a core to the audio thread; an activation, which no audio thread of the
// instance plays beside, takes every usable core.
TEST(ParallelWork, AnActivationTakesEveryUsableCoreAWorkerLeavesOneToTheAudio) {
  const int32_t cores = UsableCores();
  const int32_t workerThreads = 1 + std::min(cores - 1, HelperPoolSize(cores));
  EXPECT_EQ(ThreadsAtOnce(cores, workerThreads), workerThreads);
  const AllCoresScope allCores;
  EXPECT_EQ(ThreadsAtOnce(cores, cores), cores);
}

TEST(ParallelWork, MakeResidentWritesEveryPageOfUnalignedRangesAndNothingBeside) {
  // The bytes just outside the range stay as they were.
  std::vector<unsigned char> room((size_t{9} << 20) + 5000, 0xAB);
  for (size_t offset : {size_t{0}, size_t{1}, size_t{4095}}) {
    for (size_t bytes : {size_t{1}, size_t{5000}, size_t{9} << 20}) {
      std::fill(room.begin(), room.end(), 0xAB);
      MakeResident(room.data() + offset, bytes);
      // Every 4 KiB page of the address space the range touches got a write inside the range.
      unsigned char* const begin = room.data() + offset;
      unsigned char* const end = begin + bytes;
      for (unsigned char* p = begin; p < end;) {
        const std::uintptr_t intoPage = reinterpret_cast<std::uintptr_t>(p) % 4096;
        unsigned char* const pageEnd = std::min(end, p + (4096 - intoPage));
        ASSERT_TRUE(std::find(p, pageEnd, 0) != pageEnd) << offset << " " << bytes;
        p = pageEnd;
      }
      ASSERT_EQ(room[offset + bytes], 0xAB);
      if (offset > 0) {
        ASSERT_EQ(room[offset - 1], 0xAB);
      }
    }
  }
}

// A job that throws (memory refused on a helper) must not end the process: the other helpers
// finish or drop their jobs, and the exception reaches the caller, on whichever thread it arose.
TEST(ParallelWork, AJobThatThrowsReachesTheCallerAfterEveryHelperReturned) {
  for (int32_t thrower : {0, 5, 63}) {
    std::atomic<int32_t> running{0};
    std::atomic<int32_t> ran{0};
    bool caught = false;
    try {
      RunInParallel(64, [&](int32_t job) {
        running.fetch_add(1);
        if (job == thrower) {
          running.fetch_sub(1);
          throw std::bad_alloc();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ran.fetch_add(1);
        running.fetch_sub(1);
      });
    } catch (const std::bad_alloc&) {
      caught = true;
    }
    EXPECT_TRUE(caught) << thrower;
    EXPECT_EQ(running.load(), 0) << "a helper still ran a job after the call returned";
    EXPECT_LT(ran.load(), 64);
  }
}

// A build abandoned while its jobs run stops on every thread it was spread over; threads without
// a ticket (the main thread, the audio thread) are never stopped.
TEST(ParallelWork, AnAbandonedBuildStopsOnTheHelpersToo) {
  std::atomic<uint64_t> abandonedThrough{0};
  std::atomic<int32_t> started{0};
  bool stopped = false;
  std::thread worker([&] {
    const PreparationScope scope(PreparationTicket{&abandonedThrough, 1});
    try {
      RunInParallel(4, [&](int32_t) {
        started.fetch_add(1);
        for (;;) {
          ThrowIfPreparationAbandoned();
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
      });
    } catch (const PreparationAbandoned&) {
      stopped = true;
    }
  });
  while (started.load() == 0) std::this_thread::yield();
  abandonedThrough.store(1);
  worker.join();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(PreparationAbandonedHere()) << "this thread works for no build";
  EXPECT_NO_THROW(ThrowIfPreparationAbandoned());
}

} // namespace

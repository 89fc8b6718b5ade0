// The automatic update check runs on a thread of its own: starting it returns at once however
// long the check waits, the outcome shows once it has finished, and it runs once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "BackgroundUpdateCheck.h"

using namespace ferrolith;

namespace {

TEST(BackgroundUpdateCheck, StartingReturnsAtOnceAndTheOutcomeShowsWhenTheCheckEnds) {
  std::promise<void> answer;
  std::shared_future<void> answered = answer.get_future().share();
  std::atomic<int> runs{0};
  BackgroundUpdateCheck check;
  EXPECT_FALSE(check.Started());
  EXPECT_FALSE(check.Result());

  // The check waits for its answer as a slow network would; starting it must not.
  ASSERT_TRUE(check.StartOnce([&] {
    ++runs;
    answered.wait();
    return UpdateCheckResult::kUpdateAvailable;
  }));
  EXPECT_TRUE(check.Started());
  EXPECT_FALSE(check.Result()) << "no outcome while the check runs";
  EXPECT_FALSE(check.StartOnce([&] {
    ++runs;
    return UpdateCheckResult::kUpToDate;
  }));

  answer.set_value();
  for (int i = 0; i < 500 && !check.Result(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(check.Result());
  EXPECT_EQ(*check.Result(), UpdateCheckResult::kUpdateAvailable);
  EXPECT_EQ(runs.load(), 1);
}

TEST(BackgroundUpdateCheck, AnObjectGoneWhileTheCheckRunsWaitsForIt) {
  std::atomic<bool> finished{false};
  {
    BackgroundUpdateCheck check;
    check.StartOnce([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
      return UpdateCheckResult::kUpToDate;
    });
  }
  EXPECT_TRUE(finished.load());
}

} // namespace

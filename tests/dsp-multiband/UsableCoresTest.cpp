// How many CPUs the helpers count on: the affinity mask, lowered by a control group's quota read
// from files like the system's, which decides how many preparation helpers the pool holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "ParallelWork.h"
#include "UsableCores.h"

using namespace ferrolith;

namespace {

TEST(UsableCores, QuotasReadAsTheSystemWritesThem) {
  struct Case {
    const char* quota;
    const char* period; // nullptr: a v2 cpu.max line in `quota`
    std::optional<double> cpus;
  };
  const Case cases[] = {
      {"max 100000\n", nullptr, std::nullopt}, {"150000 100000\n", nullptr, 1.5},  {"200000 100000", nullptr, 2.0},
      {"garbage\n", nullptr, std::nullopt},    {"-1\n", "100000\n", std::nullopt}, {"50000\n", "100000\n", 0.5},
      {"400000\n", "100000\n", 4.0},           {"100000\n", "0\n", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> cpus = c.period ? CfsQuota(c.quota, c.period) : CpuMaxQuota(c.quota);
    EXPECT_EQ(cpus, c.cpus) << c.quota;
  }
}

TEST(UsableCores, TheMaskAndTheQuotaLimitTheHelpers) {
  struct Case {
    int32_t affinity;
    std::optional<double> quota;
    int32_t cpus;
    int32_t helpers;
  };
  const Case cases[] = {
      {8, std::nullopt, 8, 5}, // the pool's own limit
      {2, std::nullopt, 2, 0}, // taskset -c 2,3: the caller and the audio thread, no helper
      {3, std::nullopt, 3, 1}, {8, 2.0, 2, 0},  {8, 2.9, 2, 0},          {8, 4.0, 4, 2},
      {8, 0.5, 1, 0},          {2, 16.0, 2, 0}, {0, std::nullopt, 1, 0},
  };
  for (const Case& c : cases) {
    const int32_t cpus = UsableCpuCount(c.affinity, c.quota);
    EXPECT_EQ(cpus, c.cpus) << c.affinity;
    EXPECT_EQ(HelperPoolSize(cpus), c.helpers) << c.affinity;
  }
  EXPECT_GE(UsableCores(), 1);
}

// A host that pins its audio thread to one CPU and asks there first: the count is still the
// process's.
TEST(UsableCores, AThreadPinnedToOneCpuCountsTheProcesssCpus) {
  const int32_t processCpus = ProcessAffinityCpus();
  if (processCpus < 2) GTEST_SKIP() << "the process may use one CPU only";
  int32_t seenPinned = 0;
  int32_t pinnedOwn = 0;
  std::thread pinned([&] {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(sched_getaffinity(0, sizeof(mask), &mask), 0);
    int32_t first = 0;
    while (!CPU_ISSET(first, &mask)) ++first;
    CPU_ZERO(&mask);
    CPU_SET(first, &mask);
    ASSERT_EQ(sched_setaffinity(0, sizeof(mask), &mask), 0);
    ASSERT_EQ(sched_getaffinity(0, sizeof(mask), &mask), 0);
    pinnedOwn = CPU_COUNT(&mask);
    seenPinned = ProcessAffinityCpus();
  });
  pinned.join();
  EXPECT_EQ(pinnedOwn, 1);
  EXPECT_EQ(seenPinned, processCpus);
}

class ControlGroupFiles : public ::testing::Test {
protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("ferrolith-cgroup-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  void Write(const std::string& path, const std::string& text) {
    const std::filesystem::path file = root / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::filesystem::path root;
};

TEST_F(ControlGroupFiles, TheLowestLimitAlongTheGroupAndItsAncestorsHolds) {
  const std::string v2 = "0::/user.slice/app.scope\n";
  EXPECT_EQ(ControlGroupCpuLimit(root.string(), v2), std::nullopt) << "no files, no limit";
  Write("user.slice/app.scope/cpu.max", "max 100000\n");
  EXPECT_EQ(ControlGroupCpuLimit(root.string(), v2), std::nullopt);
  Write("user.slice/cpu.max", "300000 100000\n");
  EXPECT_EQ(ControlGroupCpuLimit(root.string(), v2), 3.0) << "a parent's quota binds its children";
  Write("user.slice/app.scope/cpu.max", "200000 100000\n");
  EXPECT_EQ(ControlGroupCpuLimit(root.string(), v2), 2.0);

  // Version 1: the cpu controller's hierarchy, where a container sees its own group at the root.
  const std::string v1 = "12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n";
  EXPECT_EQ(ControlGroupCpuLimit(root.string(), v1), std::nullopt);
  Write("cpu,cpuacct/cpu.cfs_quota_us", "150000\n");
  Write("cpu,cpuacct/cpu.cfs_period_us", "100000\n");
  EXPECT_EQ(ControlGroupCpuLimit(root.string(), v1), 1.5);
  EXPECT_EQ(UsableCpuCount(8, ControlGroupCpuLimit(root.string(), v1)), 1);
}

} // namespace

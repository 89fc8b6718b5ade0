#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "LargePages.h"
#include "ScoreMeter.h"
#include "WorkRoom.h"

using namespace ferrolith;

namespace {

TEST(ScoreMeter, WindowRisesLinearlyAndFallsBackWhileMaxHolds) {
  ScoreMeter meter;
  meter.Init(44100.0);
  ASSERT_EQ(meter.WindowLength(), 17640);
  for (int i = 1; i <= 17640; ++i) {
    meter.AddSample(1.0);
    ASSERT_NEAR(meter.MomentaryMean(), i / 17640.0, 1e-12) << i;
  }
  for (int i = 1; i <= 17640; ++i) meter.AddSample(0.0);
  EXPECT_NEAR(meter.MomentaryMean(), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(meter.MomentaryMax(), 1.0);
}

TEST(ScoreMeter, EveryHundredthSampleClippedReadsAboutOnePercent) {
  ScoreMeter meter;
  meter.Init(48000.0);
  for (int i = 0; i < 48000; ++i) meter.AddSample(i % 100 == 0 ? 1.0 : 0.0);
  EXPECT_NEAR(meter.MomentaryMean(), 0.01, 1e-4);
}

TEST(ScoreMeter, HistoryFollowsIntegratingFlagAndHops) {
  ScoreMeter meter;
  meter.Init(1000.0);                                  // window 400, hop 100
  for (int i = 0; i < 500; ++i) meter.AddSample(-0.5); // negative counts by magnitude
  EXPECT_EQ(meter.IntegratedMean(), 0.0);
  meter.integrating = true;
  for (int i = 0; i < 99; ++i) meter.AddSample(0.5);
  EXPECT_EQ(meter.IntegratedMean(), 0.0);
  meter.AddSample(0.5); // the hop
  EXPECT_NEAR(meter.IntegratedMean(), 0.5, 1e-12);
  meter.Clear();
  EXPECT_EQ(meter.IntegratedMean(), 0.0);
  EXPECT_EQ(meter.MomentaryMax(), 0.0);
}

TEST(ScoreMeter, HistoryKeepsTheLastHourOfHops) {
  ScoreMeter meter;
  meter.Init(10.0); // window 4, hop 1: every sample is a hop
  meter.integrating = true;
  for (int i = 0; i < ScoreMeter::kHistoryLength; ++i) meter.AddSample(1.0);
  const double full = meter.IntegratedMean();
  EXPECT_NEAR(full, 1.0, 1e-3);
  for (int i = 0; i < ScoreMeter::kHistoryLength; ++i) meter.AddSample(0.0);
  // Only the three falling window values remain above silence.
  EXPECT_NEAR(meter.IntegratedMean(), 1.5 / ScoreMeter::kHistoryLength, 1e-9);
}

// A meter cleared or set up again after its history wrapped, full of loud hops, integrates from
// then on as a fresh one does, through its own wrap.
TEST(ScoreMeter, ClearedOrSetUpAgainIntegratesAsAFreshMeter) {
  for (const bool setUpAgain : {false, true}) {
    SCOPED_TRACE(setUpAgain ? "set up again" : "cleared");
    ScoreMeter used;
    used.Init(10.0);
    used.integrating = true;
    for (int i = 0; i < ScoreMeter::kHistoryLength + 500; ++i) used.AddSample(1.0);
    if (setUpAgain) used.Init(20.0);
    else used.Clear();
    ScoreMeter fresh;
    fresh.Init(setUpAgain ? 20.0 : 10.0);
    fresh.integrating = true;
    for (int i = 0; i < ScoreMeter::kHistoryLength * 3 / 2; ++i) {
      const double v = 0.1 * (i % 7);
      used.AddSample(v);
      fresh.AddSample(v);
      if (i % 1000 == 0) {
        ASSERT_EQ(used.IntegratedMean(), fresh.IntegratedMean()) << "sample " << i;
      }
    }
    EXPECT_EQ(used.IntegratedMean(), fresh.IntegratedMean());
    EXPECT_EQ(used.MomentaryMax(), fresh.MomentaryMax());
  }
}

// A change of oversampling takes the meter's room for the new rate before the meter is set up
// for it, and has it made resident: that room must be the whole ring the meter then uses.
TEST(ScoreMeter, RoomForARateIsTheRingSetUpForItAndIsMadeResident) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::vector<std::pair<double, double>> changes = {{48000.0, 48000.0 * 2},
                                                          {48000.0 * 8, 48000.0 * 256},
                                                          {48000.0, 48000.0 * 256},
                                                          {44100.0 * 16, 44100.0 * 64}};
  for (const auto& [from, to] : changes) {
    SCOPED_TRACE(testing::Message() << from << " Hz -> " << to << " Hz");
    ScoreMeter meter;
    meter.Init(from);
    const WorkRoom room = meter.RoomFor(to);
    PopulateInPlace(room.data, room.bytes);
    const auto begin = reinterpret_cast<std::uintptr_t>(room.data) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(room.data) + room.bytes;
    std::vector<unsigned char> resident((end - begin + page - 1) / page);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()), 0);
    EXPECT_TRUE(std::all_of(resident.begin(), resident.end(), [](unsigned char p) { return (p & 1) != 0; }));

    meter.Init(to);
    const auto ring = static_cast<std::size_t>(meter.WindowLength() / meter.BucketLength() + 1);
    EXPECT_EQ(room.bytes, ring * sizeof(double));
    EXPECT_EQ(meter.RoomFor(to), room) << "the ring moved when the meter was set up for the rate";
  }
}

// The history is made resident only ahead of the writing, by whoever owns the meter: each time
// the room ahead moves on, its first page (where the next hop writes) must have been in the room
// asked for before, so that no hop writes a page not made resident beforehand, through the wrap
// and after a clear. The room moves on rarely: twice per page of hops.
TEST(ScoreMeter, HistoryRoomAheadHoldsTheNextHopsAndMovesOnRarely) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto at = [](const WorkRoom& room) { return reinterpret_cast<std::uintptr_t>(room.data); };
  const auto pageOf = [&page](std::uintptr_t address) { return address & ~(page - 1); };
  ScoreMeter meter;
  EXPECT_EQ(meter.HistoryRoomAhead(), WorkRoom{});
  meter.Init(10.0); // every sample is a hop
  meter.integrating = true;
  const WorkRoom first = meter.HistoryRoomAhead();
  PopulateInPlace(first.data, first.bytes);
  WorkRoom asked = first;
  int32_t moves = 0;
  const int32_t hops = ScoreMeter::kHistoryLength * 3 / 2;
  for (int32_t i = 0; i < hops; ++i) {
    if (i == ScoreMeter::kHistoryLength + 1000) {
      meter.Clear();
      meter.integrating = true;
      EXPECT_EQ(meter.HistoryRoomAhead(), first) << "cleared";
    }
    meter.AddSample(0.5 + 0.1 * (i % 3));
    const WorkRoom room = meter.HistoryRoomAhead();
    if (room == asked) continue;
    ++moves;
    ASSERT_LE(room.bytes, 2 * page) << "hop " << i;
    // Back at the start (the wrap, a clear) the first room is there since set-up.
    if (room != first) {
      ASSERT_GE(pageOf(at(room)), pageOf(at(asked))) << "hop " << i;
      ASSERT_LT(at(room), at(asked) + asked.bytes) << "hop " << i << ": the next hop writes a page not asked for";
    }
    unsigned char resident = 0;
    ASSERT_EQ(mincore(reinterpret_cast<void*>(pageOf(at(room))), page, &resident), 0);
    EXPECT_NE(resident & 1, 0) << "hop " << i;
    PopulateInPlace(room.data, room.bytes);
    asked = room;
  }
  const auto pagesWritten = static_cast<int32_t>(hops * sizeof(double) / page);
  EXPECT_GE(moves, pagesWritten);
  EXPECT_LE(moves, 2 * (pagesWritten + 3));
}

// At high oversampled rates the window is kept in buckets; its mean stays within 0.01 of the
// exact sliding mean while memory stays bounded.
TEST(ScoreMeter, BucketedWindowTracksExactSlidingMean) {
  for (double rate : {48000.0 * 16, 48000.0 * 256}) {
    ScoreMeter meter;
    meter.Init(rate);
    const int n = meter.WindowLength();
    EXPECT_GT(meter.BucketLength(), 1);
    EXPECT_LT(meter.MemoryBytes(), 1024u * 1024u);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::deque<double> window;
    double exactSum = 0.0;
    double worst = 0.0;
    const int total = n * 2 + n / 3;
    double burst = 0.0;
    for (int i = 0; i < total; ++i) {
      if (i % 50000 == 0) burst = uniform(random) < 0.5 ? 1.0 : 0.0;
      const double v = burst * uniform(random);
      meter.AddSample(v);
      window.push_back(v);
      exactSum += v;
      if (static_cast<int>(window.size()) > n) {
        exactSum -= window.front();
        window.pop_front();
      }
      if (i % 997 == 0) worst = std::max(worst, std::fabs(meter.MomentaryMean() - exactSum / n));
    }
    EXPECT_LT(worst, 0.01) << rate;
  }
}

TEST(ScoreMeter, NonFiniteValuesCountAsZero) {
  ScoreMeter meter;
  meter.Init(1000.0);
  meter.AddSample(std::nan(""));
  meter.AddSample(INFINITY);
  EXPECT_EQ(meter.MomentaryMean(), 0.0);
  meter.AddSample(1.0);
  EXPECT_NEAR(meter.MomentaryMean(), 1.0 / 400.0, 1e-15);
}

// Runs of values, one meter or two side by side, end exactly where AddSample one value at a time
// does, across ring wraps and hops, with an exact window and with a bucketed one (buckets of two
// samples and a window one sample longer than its whole buckets).
TEST(ScoreMeter, RunsMatchOneValueAtATimeExactly) {
  struct Case {
    double rate;
    int32_t count;
  };
  const Case cases[] = {{100.0, 1000}, {170002.5, 160000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const auto count = static_cast<std::size_t>(c.count);
    std::vector<double> first(count), second(count);
    for (std::size_t i = 0; i < count; ++i) {
      first[i] = i % 97 == 5 ? std::nan("") : uniform(random);
      second[i] = i % 3 == 0 ? 1.0 : 1e-3 * uniform(random);
    }
    ScoreMeter single, pairFirst, pairSecond, expectedFirst, expectedSecond;
    for (ScoreMeter* m : {&single, &pairFirst, &pairSecond, &expectedFirst, &expectedSecond}) {
      m->Init(c.rate);
      m->integrating = true;
    }
    ASSERT_EQ(single.BucketLength(), c.rate > 1000.0 ? 2 : 1);
    for (int32_t start = 0; start < c.count;) {
      const int32_t n = std::min<int32_t>(c.count - start, 1 + start % 23);
      const auto at = static_cast<std::size_t>(start);
      single.AddSamples(&first[at], n);
      ScoreMeter::AddSamples(pairFirst, &first[at], pairSecond, &second[at], n);
      for (int32_t i = 0; i < n; ++i) {
        expectedFirst.AddSample(first[at + static_cast<std::size_t>(i)]);
        expectedSecond.AddSample(second[at + static_cast<std::size_t>(i)]);
      }
      start += n;
      const std::pair<const ScoreMeter*, const ScoreMeter*> checks[] = {{&single, &expectedFirst},
                                                                        {&pairFirst, &expectedFirst},
                                                                        {&pairSecond, &expectedSecond}};
      for (const auto& [got, expected] : checks) {
        ASSERT_EQ(got->MomentaryMean(), expected->MomentaryMean()) << start;
        ASSERT_EQ(got->MomentaryMax(), expected->MomentaryMax()) << start;
        ASSERT_EQ(got->IntegratedMean(), expected->IntegratedMean()) << start;
      }
    }
    EXPECT_GT(expectedFirst.IntegratedMean(), 0.0);
  }
}

} // namespace

// Four meters side by side (in vector lanes when they are in step, else in pairs) end exactly
// where each meter fed one value at a time does, with an exact window, with buckets of three
// samples and with whole buckets of ten (long enough for stretches inside one bucket, taken
// through the window's filling, where the maximum keeps rising, and past it, where it mostly
// stands); a meter one value ahead of the others puts them out of step. Each runs past a wrap
// of the ring and several hops.
TEST(ScoreMeter, FourSideBySideMatchOneValueAtATime) {
  struct Case {
    double rate;
    int32_t bucketLength;
    bool outOfStep;
    int32_t count;
  };
  const Case cases[] = {{96000.0, 1, false, 400000}, {96000.0, 1, true, 400000},     {384000.0, 3, false, 400000},
                        {384000.0, 3, true, 400000}, {1536000.0, 10, false, 700000}, {1536000.0, 10, true, 700000}};
  for (const Case& c : cases) {
    const int32_t count = c.count;
    SCOPED_TRACE(testing::Message() << c.rate << (c.outOfStep ? " out of step" : " in step"));
    std::mt19937 random(5);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::array<std::vector<double>, 4> values;
    for (std::size_t e = 0; e < 4; ++e) {
      values[e].resize(static_cast<std::size_t>(count));
      for (std::size_t i = 0; i < values[e].size(); ++i) {
        values[e][i] = e == 1 && i % 89 == 3 ? std::nan("") : (e == 2 && i % 5 == 0 ? 1.0 : uniform(random));
      }
    }
    std::array<ScoreMeter, 4> together;
    std::array<ScoreMeter, 4> alone;
    for (std::size_t e = 0; e < 4; ++e) {
      for (ScoreMeter* m : {&together[e], &alone[e]}) {
        m->Init(c.rate);
        m->integrating = e != 3;
      }
    }
    ASSERT_EQ(together[0].BucketLength(), c.bucketLength);
    if (c.outOfStep) {
      together[2].AddSample(0.5);
      alone[2].AddSample(0.5);
    }
    for (int32_t start = 0; start < count;) {
      const int32_t n = std::min<int32_t>(count - start, 1 + start % 61);
      const auto at = static_cast<std::size_t>(start);
      ScoreMeter::AddSamples({&together[0], &together[1], &together[2], &together[3]},
                             {&values[0][at], &values[1][at], &values[2][at], &values[3][at]}, n);
      for (std::size_t e = 0; e < 4; ++e)
        for (int32_t i = 0; i < n; ++i) alone[e].AddSample(values[e][at + static_cast<std::size_t>(i)]);
      start += n;
      for (std::size_t e = 0; e < 4; ++e) {
        ASSERT_EQ(together[e].MomentaryMean(), alone[e].MomentaryMean()) << e << " at " << start;
        ASSERT_EQ(together[e].MomentaryMax(), alone[e].MomentaryMax()) << e << " at " << start;
        ASSERT_EQ(together[e].IntegratedMean(), alone[e].IntegratedMean()) << e << " at " << start;
      }
    }
    EXPECT_GT(alone[0].IntegratedMean(), 0.0);
  }
}

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "ParallelWork.h"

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

} // namespace

#pragma once

#include <gtest/gtest.h>

#include <string>

#include "VectorPath.h"

namespace ferrolith {

// A test run once for every vector path, skipped where this processor lacks the path's instructions.
class VectorPathTest : public testing::TestWithParam<VectorPath> {
protected:
  void SetUp() override {
    if (!RunsVectorPath(GetParam())) GTEST_SKIP() << "this processor lacks the instructions";
  }
};

inline std::string VectorPathName(const testing::TestParamInfo<VectorPath>& info) {
  switch (info.param) {
    case VectorPath::kPortable: return "Portable";
    case VectorPath::kAvx2: return "Avx2";
    case VectorPath::kAvx512: return "Avx512";
  }
  return "Unknown";
}

} // namespace ferrolith

#pragma once
// ComplexFFT cut into steps of bounded work, to be run in order over several calls: the passes of
// its recursion in slices of butterflies, and its small inner transforms whole. The steps do the
// same butterflies in the same order of dependence as ComplexFFT, so the result is the same bit
// for bit however the steps are spread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolith {

class SteppedFFT {
public:
  // Cuts a transform of `size` points (a power of two, 2 .. 2^20) in the given direction (0
  // forward, else inverse). Allocates.
  void Plan(int32_t size, int32_t inverse);
  int32_t Size() const { return mSize; }
  int32_t Steps() const { return static_cast<int32_t>(mSteps.size()); }
  // Runs step `step` on buffer (the transform's size complex values). Allocates nothing.
  void Run(double* buffer, int32_t step) const;
  // Work of one step, and of all, in points touched (a pass of n points costs n).
  int64_t Cost(int32_t step) const { return mSteps[static_cast<size_t>(step)].cost; }
  int64_t TotalCost() const { return mTotalCost; }

private:
  struct Step {
    int32_t offset; // complex values
    int32_t size;
    int32_t first; // butterflies of a pass; first = end = 0 for a whole transform
    int32_t end;
    int64_t cost;
  };
  void AddForward(int32_t offset, int32_t size);
  void AddInverse(int32_t offset, int32_t size);
  void AddPass(int32_t offset, int32_t size);
  void AddWhole(int32_t offset, int32_t size);

  std::vector<Step> mSteps;
  int32_t mSize = 0;
  int32_t mInverse = 0;
  int64_t mTotalCost = 0;
};

} // namespace ferrolith

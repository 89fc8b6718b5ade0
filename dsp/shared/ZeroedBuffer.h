#pragma once
// Doubles that start as zeros, for storage read before it is written (a ring that starts as
// silence), sized up front so that a later resize allocates nothing. The room comes zeroed from
// the system, and zeroing again covers only what may have been written since, so the pages of
// room a user never reaches (a smaller size, or a user that never runs) are never made resident.
//
// Not thread-safe. Reserve allocates; Resize and Zero do not.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace ferrolith {

class ZeroedBuffer {
public:
  // Room for capacity values, all zero (drops what was there).
  void Reserve(std::size_t capacity) {
    mData.reset(static_cast<double*>(std::calloc(std::max<std::size_t>(capacity, 1), sizeof(double))));
    if (!mData) throw std::bad_alloc();
    mCapacity = capacity;
    mSize = 0;
    mWritten = 0;
  }
  // The first size values (at most the room) zero; the user may write them.
  void Resize(std::size_t size) {
    mSize = std::min(size, mCapacity);
    Zero();
  }
  void Zero() {
    std::fill_n(mData.get(), std::min(mWritten, mSize), 0.0);
    mWritten = std::max(mWritten, mSize);
  }

  double* data() { return mData.get(); }
  const double* data() const { return mData.get(); }
  std::size_t size() const { return mSize; }
  bool empty() const { return mSize == 0; }
  std::size_t capacity() const { return mCapacity; }

private:
  struct Free {
    void operator()(double* p) const { std::free(p); }
  };
  std::unique_ptr<double[], Free> mData;
  std::size_t mCapacity = 0;
  std::size_t mSize = 0;
  std::size_t mWritten = 0; // values from the start that may be other than zero
};

} // namespace ferrolith

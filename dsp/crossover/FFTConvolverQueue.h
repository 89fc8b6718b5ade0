#pragma once
// A queue of samples in one contiguous buffer: appended at the end, read from a moving
// position. The unread part moves to the front only when an append would otherwise outgrow the
// allocation, so a queue reserved for its largest content plus its largest append never
// allocates again.

#include <algorithm>
#include <cstring>
#include <vector>

#include "LargePages.h"

namespace ferrolith {

class FFTConvolverQueue {
public:
  // Room for samples, made resident by ReserveOnLargePages (what the queue holds stays), so that
  // the first appends find their pages there: a first write is slow, and must not fall to the
  // audio thread.
  void Reserve(size_t samples) { ReserveOnLargePages(mData, samples); }
  void Append(const double* samples, size_t count) {
    if (mRead == mData.size()) Clear();
    if (mData.size() + count > mData.capacity() && mRead > 0) Compact();
    mData.insert(mData.end(), samples, samples + count);
  }
  size_t Size() const { return mData.size() - mRead; }
  const double* Front() const { return mData.data() + mRead; }
  void Consume(size_t count) { mRead += std::min(count, Size()); }
  void Clear() {
    mData.clear();
    mRead = 0;
  }
  size_t BytesUsed() const { return mData.capacity() * sizeof(double); }

private:
  void Compact() {
    const size_t unread = Size();
    std::memmove(mData.data(), mData.data() + mRead, unread * sizeof(double));
    mData.resize(unread);
    mRead = 0;
  }

  std::vector<double> mData;
  size_t mRead = 0;
};

} // namespace ferrolith

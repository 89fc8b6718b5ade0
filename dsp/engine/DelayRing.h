#pragma once
// The dry path's alignment delay: a ring of fixed capacity whose used length follows the
// reported latency.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ferrolith {

class DelayRing {
public:
  static constexpr int32_t kCapacity = 4000;

  // Allocates once; later calls keep contents, length and position.
  void Allocate() {
    if (static_cast<int32_t>(mBuffer.size()) == kCapacity) return;
    mBuffer.assign(kCapacity, 0.0);
    mLength = kCapacity;
    mPosition = 0;
  }

  // Length 0 means no delay. The position is folded into the new length so the ring never
  // reads or writes past its used part.
  void SetLength(int32_t samples) {
    mLength = std::clamp<int32_t>(samples, 0, kCapacity);
    if (mLength > 0 && mPosition >= mLength) mPosition %= mLength;
  }

  double Process(double in) {
    if (mLength == 0) return in;
    const double out = mBuffer[static_cast<std::size_t>(mPosition)];
    mBuffer[static_cast<std::size_t>(mPosition)] = in;
    if (++mPosition >= mLength) mPosition = 0;
    return out;
  }

  // Process for each of count samples: out[i] is the sample in[i] pushed out, copied a stretch
  // at a time between the ring's wrap points. in and out must not overlap.
  void ProcessRun(const double* in, double* out, int32_t count) {
    if (mLength == 0) {
      std::copy_n(in, count, out);
      return;
    }
    for (int32_t j = 0; j < count;) {
      const int32_t stretch = std::min(count - j, mLength - mPosition);
      double* ring = mBuffer.data() + mPosition;
      std::copy_n(ring, stretch, out + j);
      std::copy_n(in + j, stretch, ring);
      j += stretch;
      mPosition += stretch;
      if (mPosition >= mLength) mPosition = 0;
    }
  }

  // Silence in the whole ring; the length is kept. Allocates nothing.
  void Clear() {
    std::fill(mBuffer.begin(), mBuffer.end(), 0.0);
    mPosition = 0;
  }

  int32_t Length() const { return mLength; }
  int32_t Position() const { return mPosition; }

private:
  std::vector<double> mBuffer;
  int32_t mLength = 0;
  int32_t mPosition = 0;
};

} // namespace ferrolith

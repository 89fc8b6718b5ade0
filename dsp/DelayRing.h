#pragma once
// The dry path's alignment delay: a ring of fixed capacity whose used length follows the
// reported latency.

#include <algorithm>
#include <cstdint>
#include <vector>

class DelayRing {
public:
  static constexpr int32_t kCapacity = 4000;

  // Allocates once; later calls keep contents, length and position.
  void Allocate() {
    if (static_cast<int32_t>(buffer_.size()) == kCapacity) return;
    buffer_.assign(kCapacity, 0.0);
    length_ = kCapacity;
    position_ = 0;
  }

  // Length 0 means no delay. The position is folded into the new length so the ring never
  // reads or writes past its used part.
  void SetLength(int32_t samples) {
    length_ = std::clamp<int32_t>(samples, 0, kCapacity);
    if (length_ > 0 && position_ >= length_) position_ %= length_;
  }

  double Process(double in) {
    if (length_ == 0) return in;
    const double out = buffer_[static_cast<std::size_t>(position_)];
    buffer_[static_cast<std::size_t>(position_)] = in;
    if (++position_ >= length_) position_ = 0;
    return out;
  }

  // Silence in the whole ring; the length is kept. Allocates nothing.
  void Clear() {
    std::fill(buffer_.begin(), buffer_.end(), 0.0);
    position_ = 0;
  }

  int32_t Length() const { return length_; }
  int32_t Position() const { return position_; }

private:
  std::vector<double> buffer_;
  int32_t length_ = 0;
  int32_t position_ = 0;
};

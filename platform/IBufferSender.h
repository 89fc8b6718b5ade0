#pragma once
// Single-producer single-consumer ring of fixed-size records, from the audio thread to the
// editor. Storage is allocated once; pushing into a full ring drops the record.

#include <atomic>
#include <cstddef>
#include <memory>

namespace iplug {

template <typename Record>
class IBufferSender {
public:
  explicit IBufferSender(size_t capacity) : mSlots(capacity + 1), mStorage(std::make_unique<Record[]>(capacity + 1)) {}

  size_t Capacity() const { return mSlots - 1; }

  // Audio thread. False when the ring is full and the record was dropped.
  bool Push(const Record& record) {
    const size_t write = mWrite.load(std::memory_order_relaxed);
    const size_t next = (write + 1) % mSlots;
    if (next == mRead.load(std::memory_order_acquire)) return false;
    mStorage[write] = record;
    mWrite.store(next, std::memory_order_release);
    return true;
  }

  // Consumer thread. False when empty.
  bool Pop(Record& record) {
    const size_t read = mRead.load(std::memory_order_relaxed);
    if (read == mWrite.load(std::memory_order_acquire)) return false;
    record = mStorage[read];
    mRead.store((read + 1) % mSlots, std::memory_order_release);
    return true;
  }

private:
  const size_t mSlots;
  std::unique_ptr<Record[]> mStorage;
  std::atomic<size_t> mWrite{0};
  std::atomic<size_t> mRead{0};
};

} // namespace iplug

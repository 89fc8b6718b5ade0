#pragma once
// Storage for the stages' streams on whole cache lines, so that each stage can place its history
// where the new samples (what the stage before it writes) start a cache line: a vector store that
// straddles two lines costs nearly two.

#include <cstddef>
#include <new>

namespace resampler {

inline constexpr std::size_t kCacheLine = 64;
inline constexpr int kSamplesPerLine = static_cast<int>(kCacheLine / sizeof(double));

template <typename T>
struct CacheLineAllocator {
  using value_type = T;
  CacheLineAllocator() = default;
  template <typename U>
  CacheLineAllocator(const CacheLineAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{kCacheLine})); }
  void deallocate(T* p, std::size_t) { ::operator delete (p, std::align_val_t{kCacheLine}); }
  friend bool operator==(const CacheLineAllocator&, const CacheLineAllocator&) { return true; }
};

// Samples to leave before a history of `history` samples so that the sample after it starts a line.
constexpr int LeadBeforeHistory(int history) { return (kSamplesPerLine - history % kSamplesPerLine) % kSamplesPerLine; }

} // namespace resampler

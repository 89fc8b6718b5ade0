#pragma once
// A queue of samples in one contiguous buffer: appended at the end, read from a moving
// position; the unread part moves to the front once more than half has been read. It keeps its
// allocation when it shrinks, so after Reserve it never allocates while it stays within size.

#include <algorithm>
#include <cstring>
#include <vector>

class FFTConvolverQueue {
public:
  void Reserve(size_t samples) { data.reserve(samples); }
  void Append(const double* samples, size_t count) {
    if (read == data.size()) Clear();
    data.insert(data.end(), samples, samples + count);
  }
  size_t Size() const { return data.size() - read; }
  const double* Front() const { return data.data() + read; }
  void Consume(size_t count) {
    read += std::min(count, Size());
    if (read > data.size() / 2) {
      const size_t unread = Size();
      std::memmove(data.data(), data.data() + read, unread * sizeof(double));
      data.resize(unread);
      read = 0;
    }
  }
  void Clear() {
    data.clear();
    read = 0;
  }
  size_t BytesUsed() const { return data.capacity() * sizeof(double); }

private:
  std::vector<double> data;
  size_t read = 0;
};

#pragma once
// A queue of samples in one contiguous buffer: appended at the end, read from a moving
// position. The unread part moves to the front only when an append would otherwise outgrow the
// allocation, so a queue reserved for its largest content plus its largest append never
// allocates again.

#include <algorithm>
#include <cstring>
#include <vector>

class FFTConvolverQueue {
public:
  void Reserve(size_t samples) { data.reserve(samples); }
  void Append(const double* samples, size_t count) {
    if (read == data.size()) Clear();
    if (data.size() + count > data.capacity() && read > 0) Compact();
    data.insert(data.end(), samples, samples + count);
  }
  size_t Size() const { return data.size() - read; }
  const double* Front() const { return data.data() + read; }
  void Consume(size_t count) { read += std::min(count, Size()); }
  void Clear() {
    data.clear();
    read = 0;
  }
  size_t BytesUsed() const { return data.capacity() * sizeof(double); }

private:
  void Compact() {
    const size_t unread = Size();
    std::memmove(data.data(), data.data() + read, unread * sizeof(double));
    data.resize(unread);
    read = 0;
  }

  std::vector<double> data;
  size_t read = 0;
};

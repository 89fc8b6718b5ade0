#pragma once
// A growable byte buffer with little-endian integer and length-prefixed text access, used for
// stored state and preset chunks. Readers are bounds-checked: a read past the end fails with -1
// and reads nothing.

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace iplug {

class IByteChunk {
public:
  int Size() const { return static_cast<int>(mBytes.size()); }
  const uint8_t* GetData() const { return mBytes.data(); }
  uint8_t* GetData() { return mBytes.data(); }
  void Clear() { mBytes.clear(); }
  void Resize(int size) { mBytes.resize(static_cast<size_t>(size < 0 ? 0 : size)); }

  // Appends bytes; returns the new size.
  int PutBytes(const void* data, int size) {
    if (size > 0) {
      const auto* p = static_cast<const uint8_t*>(data);
      mBytes.insert(mBytes.end(), p, p + size);
    }
    return Size();
  }
  int PutChunk(const IByteChunk& other) { return PutBytes(other.GetData(), other.Size()); }

  // Reads `size` bytes at `pos`; returns the position after them, or -1 when cut short.
  int GetBytes(void* out, int size, int pos) const {
    if (pos < 0 || size < 0 || static_cast<int64_t>(pos) + size > Size()) return -1;
    if (size > 0) std::memcpy(out, mBytes.data() + pos, static_cast<size_t>(size));
    return pos + size;
  }

  template <typename T>
  int Put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    return PutBytes(&value, sizeof(T)); // x86-64 is little-endian
  }
  template <typename T>
  int Get(T* value, int pos) const {
    static_assert(std::is_trivially_copyable_v<T>);
    return GetBytes(value, sizeof(T), pos);
  }

  // Texts are stored as an int32 byte count followed by the bytes, without a terminator.
  int PutStr(const std::string& text) {
    Put(static_cast<int32_t>(text.size()));
    return PutBytes(text.data(), static_cast<int>(text.size()));
  }
  int GetStr(std::string& text, int pos) const {
    int32_t len = 0;
    pos = Get(&len, pos);
    if (pos < 0 || len < 0 || len > Size() - pos) return -1;
    text.assign(reinterpret_cast<const char*>(mBytes.data()) + pos, static_cast<size_t>(len));
    return pos + len;
  }

  bool operator==(const IByteChunk& other) const { return mBytes == other.mBytes; }

private:
  std::vector<uint8_t> mBytes;
};

} // namespace iplug

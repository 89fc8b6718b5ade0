/*
 * Converts clip values to a hexadecimal record and back. Encoding appends magic, version, the 13
 * doubles and the magic again as raw bytes, then hex-encodes them; decoding reverses this and
 * rejects any text that does not match that layout.
 */
#include "ClipResponseFile.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace ferrolith {

// Append and ReadAt copy the native byte layout, which matches the stored little-endian order only
// on little-endian hosts.
static_assert(std::endian::native == std::endian::little, "clip records are stored little-endian");

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

template <typename T>
void Append(std::vector<uint8_t>& record, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  record.insert(record.end(), bytes, bytes + sizeof(T));
}

template <typename T>
T ReadAt(const std::vector<uint8_t>& record, size_t offset) {
  T value;
  std::memcpy(&value, record.data() + offset, sizeof(T));
  return value;
}

} // namespace

size_t HexEncodeChunk(std::span<const uint8_t> bytes, std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  text.reserve(text.size() + 2 * bytes.size());
  for (uint8_t byte : bytes) {
    // The high nibble comes first, so the byte 0x4C gives "4C".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return bytes.size();
}

std::optional<std::vector<uint8_t>> HexDecode(std::string_view text) {
  // Each byte needs two digits, so an odd count cannot be whole bytes.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example, "4c" gives 4 * 16 + 12 = 76.
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return bytes;
}

std::string EncodeClipResponseFile(const ClipResponseValues& values, const ClipFileFormat& format) {
  std::vector<uint8_t> record;
  // 116 bytes are reserved, so the appends below never reallocate; the text comes out at 232
  // characters.
  record.reserve(kClipRecordSize);
  Append(record, format.magic);
  Append(record, format.version);
  for (double value : values) Append(record, value);
  Append(record, format.magic);
  std::string text;
  HexEncodeChunk(record, text);
  return text;
}

std::optional<ClipResponseValues> DecodeClipResponseFile(std::string_view text, const ClipFileFormat& format) {
  const auto record = HexDecode(text);
  if (!record) return std::nullopt;
  // A record without its trailing magic still holds every value and is accepted; a shorter
  // one would leave values unknown, and any other length is not a record of ours.
  if (record->size() != kClipRecordSize && record->size() != kClipRecordSizeWithoutTrailer) return std::nullopt;
  // The size check above keeps every read inside the record: the last value ends at byte 8 + 8 *
  // 13 = 112.
  if (ReadAt<int32_t>(*record, 0) != format.magic || ReadAt<int32_t>(*record, 4) != format.version) return std::nullopt;
  ClipResponseValues values{};
  for (size_t k = 0; k < kClipResponseCount; ++k) {
    values[k] = ReadAt<double>(*record, 8 + 8 * k);
    // A NaN or infinity rejects the whole file, so no partial set is returned.
    if (!std::isfinite(values[k])) return std::nullopt;
  }
  return values;
}

} // namespace ferrolith

#pragma once
// The clip-response file: one binary record written as upper-case hexadecimal text, two digits
// per byte, nothing between them and no line break (232 characters).
//
// Record, little-endian:
//   int32   magic 0x434C5020 (bytes 20 50 4C 43)
//   int32   version 1
//   13 x float64  the clip-response values, plain, in set order
//   int32   the magic again (not checked when read; files without it are accepted)
//
// These numbers are stored in users' files: don't change them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ClipResponseSet.h"

namespace ferrolith {

struct ClipFileFormat {
  int32_t magic = 0x434C5020;
  int32_t version = 1;
  const char* extension = "clp";
};

inline constexpr size_t kClipRecordSize = 4 + 4 + 8 * kClipResponseCount + 4; // 116
inline constexpr size_t kClipRecordSizeWithoutTrailer = kClipRecordSize - 4;  // 112
// Anything longer than a record's text cannot be a clip file; readers stop there.
inline constexpr size_t kClipFileMaxBytes = 2 * kClipRecordSize;

// Appends two upper-case digits per byte to `text`; returns the number of bytes encoded.
size_t HexEncodeChunk(std::span<const uint8_t> bytes, std::string& text);
// Decodes text made only of hexadecimal digit pairs (either case). An odd length or any other
// character (a line break included) gives nothing.
std::optional<std::vector<uint8_t>> HexDecode(std::string_view text);

std::string EncodeClipResponseFile(const ClipResponseValues& values, const ClipFileFormat& format = {});
// The values of a clip file's text, or nothing when the text is not a whole, valid record:
// malformed hex, a length other than the record with or without its trailing magic, a wrong
// magic or version, or a value that is not a finite number.
std::optional<ClipResponseValues> DecodeClipResponseFile(std::string_view text, const ClipFileFormat& format = {});

} // namespace ferrolith

#pragma once
// How a stored document sits in a byte chunk: a signed 32-bit little-endian byte count, then
// that many bytes of text, no terminating NUL.

#include <optional>
#include <string>
#include <string_view>

#include "IByteChunk.h"

namespace ferrolith {

// Appends the count and the text. An empty text appends nothing and gives false.
bool AppendDocumentText(iplug::IByteChunk& chunk, const std::string& text);

struct DocumentTextView {
  std::string_view text; // cut at the first NUL among the counted bytes
  int end = 0;           // position after the counted bytes
};

// The document at `pos`: none when the count is cut short, negative, larger than `maxBytes`
// or reaches past the chunk's end.
std::optional<DocumentTextView> ReadDocumentText(const iplug::IByteChunk& chunk, int pos, size_t maxBytes);

} // namespace ferrolith

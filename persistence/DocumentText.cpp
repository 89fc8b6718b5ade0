/*
 * Writes a document as a 32-bit count followed by its bytes, and reads it back by checking the
 * count against the limit and the chunk's size before returning a view into the chunk's own bytes,
 * valid while the chunk is unchanged.
 */
#include "DocumentText.h"

#include <cstdint>
#include <cstring>

namespace ferrolith {

bool AppendDocumentText(iplug::IByteChunk& chunk, const std::string& text) {
  if (text.empty() || text.size() > INT32_MAX) return false;
  chunk.Put(static_cast<int32_t>(text.size()));
  chunk.PutBytes(text.data(), static_cast<int>(text.size()));
  return true;
}

std::optional<DocumentTextView> ReadDocumentText(const iplug::IByteChunk& chunk, int pos, size_t maxBytes) {
  int32_t count = 0;
  const int textPos = chunk.Get(&count, pos);
  if (textPos < 0 || count < 0 || static_cast<size_t>(count) > maxBytes) return std::nullopt;
  // Widening to 64 bits keeps textPos + count from overflowing int.
  if (static_cast<int64_t>(textPos) + count > chunk.Size()) return std::nullopt;
  const auto* bytes = reinterpret_cast<const char*>(chunk.GetData()) + textPos;
  const auto* nul = static_cast<const char*>(std::memchr(bytes, 0, static_cast<size_t>(count)));
  const size_t length = nul ? static_cast<size_t>(nul - bytes) : static_cast<size_t>(count);
  // The end still skips all counted bytes, so a NUL inside does not shift the position of the next
  // item.
  return DocumentTextView{std::string_view(bytes, length), textPos + count};
}

} // namespace ferrolith

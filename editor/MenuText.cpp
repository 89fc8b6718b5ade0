/*
 * Makes arbitrary bytes showable and shortens them by characters. SafeMenuText copies each
 * sequence that SequenceLength accepts and writes "?" for a rejected byte or a control character.
 * ElideText works on that output, where every byte that is not a continuation byte starts a
 * character, which is all CharStarts checks.
 */
#include "MenuText.h"

#include "EditorVocabulary.h"
#include <vector>

namespace ferrolith::editor {

namespace {

// Length of the well-formed UTF-8 sequence at `i`, or 0.
size_t SequenceLength(std::string_view s, size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return 1;
  size_t n = 0;
  unsigned min = 0;
  unsigned cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    min = 0x80;
    cp = b0 & 0x1Fu;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    min = 0x800;
    cp = b0 & 0x0Fu;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    min = 0x10000;
    cp = b0 & 0x07u;
  } else return 0;
  // A sequence cut short by the end of the text is rejected rather than read past the end.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  // Overlong forms, surrogates and values beyond Unicode are not text.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Byte offsets where each character of a safe text begins.
std::vector<size_t> CharStarts(std::string_view safe) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < safe.size(); ++i)
    if ((static_cast<unsigned char>(safe[i]) & 0xC0) != 0x80) starts.push_back(i);
  return starts;
}

} // namespace

std::string SafeMenuText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = SequenceLength(bytes, i);
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (n == 0) {
      out += '?';
      // Only the lead byte of a rejected sequence is replaced, and scanning resumes at the next
      // byte: "\xE2" followed by "AB" gives "?AB".
      ++i;
      continue;
    }
    // Control characters (C0, DEL and C1) become one "?" each.
    const bool control = (n == 1 && (b0 < 0x20 || b0 == 0x7F)) ||
                         (n == 2 && b0 == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0);
    // The C1 characters U+0080 to U+009F are the two-byte sequences C2 80 to C2 9F, hence the test
    // on the second byte.
    if (control) {
      out += '?';
      i += n;
      continue;
    }
    out.append(bytes.substr(i, n));
    i += n;
  }
  return out;
}

int CountChars(std::string_view safeText) { return static_cast<int>(CharStarts(safeText).size()); }

std::string ElideText(std::string_view text, int maxChars) {
  const std::string safe = SafeMenuText(text);
  const std::vector<size_t> starts = CharStarts(safe);
  const int count = static_cast<int>(starts.size());
  // With maxChars 48 and 60 characters: head 22, tail 21, and 22 + 5 + 21 = 48 characters. At 6 or
  // less the tail would be zero or negative.
  if (maxChars <= 6 || count < maxChars) return safe;
  const int head = maxChars / 2 - 2;
  const int tail = maxChars - maxChars / 2 - 3;
  const size_t headEnd = starts[static_cast<size_t>(head)];
  const size_t tailBegin = starts[static_cast<size_t>(count - tail)];
  return safe.substr(0, headEnd) + " ... " + safe.substr(tailBegin);
}

} // namespace ferrolith::editor

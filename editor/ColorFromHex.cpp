#include "ColorFromHex.h"

#include "EditorVocabulary.h"
#include <cctype>
#include <cstdint>

namespace ferrolith::editor {

IColor ColorFromHex(const char* text, int alpha) {
  uint32_t u = 0;
  if (text && *text) {
    // Digits past eight wrap around, as an unsigned 32-bit number would.
    for (const char* p = text + 1; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
      u = (u << 4) | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
  }
  const auto v = static_cast<int32_t>(u);
  // More than six digits would put red out of range (or, past the sign bit, every channel
  // below zero): keep each channel a valid byte.
  auto channel = [](int32_t c) { return c < 0 ? 0 : c > 255 ? 255 : static_cast<int>(c); };
  return {alpha, channel(v / 65536), channel((v / 256) % 256), channel(v % 256)};
}

} // namespace ferrolith::editor

/*
 * Converts between UTF-8 strings and VST3 TChar buffers. CopyToUtf16 decodes code points and
 * writes each one as one unit or a surrogate pair within a fixed capacity. FromUtf16 joins
 * surrogate pairs and re-encodes them as UTF-8. Malformed input on either side becomes U+FFFD.
 */
#include "Utf16Text.h"

namespace iplug::vst3 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `i`, advancing it; malformed input yields U+FFFD for one byte.
char32_t DecodeUtf8(const std::string& s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  int extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    ++i;
    return kReplacement;
  }
  // Too few bytes remain for the sequence, so only the lead byte is consumed.
  if (i + static_cast<size_t>(extra) >= s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char c = byte(i + static_cast<size_t>(k));
    if ((c & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the offending byte is decoded again as a new start.
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  static constexpr char32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
  // Overlong forms, values past U+10FFFF and surrogates are rejected: C0 80 decodes to 0, below
  // 0x80, so it yields U+FFFD.
  if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

} // namespace

void CopyToUtf16(const std::string& text, Steinberg::Vst::TChar* out, size_t capacity) {
  if (!out || capacity == 0) return;
  size_t used = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = DecodeUtf8(text, i);
    const size_t units = cp >= 0x10000 ? 2 : 1;
    // A pair is written whole or not at all: with capacity 4 and 2 units used, 4 >= 4 stops and
    // out[2] gets the terminator.
    if (used + units >= capacity) break; // keep room for the terminator
    if (units == 2) {
      // Example: U+1F600 gives v 0xF600, so the units are 0xD83D and 0xDE00.
      const char32_t v = cp - 0x10000;
      out[used++] = static_cast<Steinberg::Vst::TChar>(0xD800 + (v >> 10));
      out[used++] = static_cast<Steinberg::Vst::TChar>(0xDC00 + (v & 0x3FF));
    } else {
      out[used++] = static_cast<Steinberg::Vst::TChar>(cp);
    }
  }
  out[used] = 0;
}

std::string FromUtf16(const Steinberg::Vst::TChar* text, size_t maxUnits) {
  std::string out;
  if (!text) return out;
  // Reading stops at maxUnits or the first 0 unit, whichever comes first.
  for (size_t i = 0; i < maxUnits && text[i] != 0; ++i) {
    char32_t unit = static_cast<char16_t>(text[i]);
    // A high surrogate joins only with a low surrogate that is still within maxUnits; lone halves
    // become U+FFFD.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < maxUnits) {
      const char32_t low = static_cast<char16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) unit = kReplacement;
    AppendUtf8(out, unit);
  }
  return out;
}

} // namespace iplug::vst3

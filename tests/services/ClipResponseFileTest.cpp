/*
 * Tests the text form of a clip-response record: a 32-bit magic and a 32-bit version, then
 * thirteen float64 values, then the magic again, all as little-endian bytes written in upper-case
 * hex. Decoding is lenient in only two ways: it accepts lower-case digits, and it accepts a
 * trailer that is wrong or missing. Any other deviation rejects the whole text. That covers
 * length, stray characters, header fields and non-finite values. The magic and version come from a
 * ClipFileFormat, with a default one used when none is passed. The hex helpers are also checked on
 * their own.
 */
#include "ClipResponseFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ferrolith;

namespace {

// Thirteen distinct values, so a swapped or shifted slot cannot survive the round trip unnoticed.
const ClipResponseValues kSample = {3, 1, 0, 19.3, 12.2, 70.7, 61.0, 32.1, 100.0, 61.6, 44.2, 23.7, 47.0};

// The 232-character text of kSample, with `edit` applied to it.
template <typename Edit>
std::string Edited(Edit edit) {
  // Each call encodes afresh, so every edit starts from the unmodified 232 digits.
  std::string text = EncodeClipResponseFile(kSample);
  edit(text);
  return text;
}

} // namespace

TEST(ClipResponseFile, TextIsTheRecordInUpperCaseHex) {
  ClipResponseValues values{};
  values.fill(50.0);
  const std::string text = EncodeClipResponseFile(values);
  // 232 = 16 header digits + 13 values × 16 digits + 8 trailer digits.
  ASSERT_EQ(text.size(), 232u);
  // Magic in the first 8 digits, then version 1 as the little-endian bytes 01 00 00 00.
  EXPECT_EQ(text.substr(0, 16), "20504C4301000000");
  EXPECT_EQ(text.substr(16, 16), "0000000000004940"); // 50.0 as float64
  EXPECT_EQ(text.substr(224), "20504C43");
  EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST(ClipResponseFile, RoundTripsEveryValueExactly) {
  // Equality is exact because each double travels as its raw bytes, not as decimal text.
  const auto decoded = DecodeClipResponseFile(EncodeClipResponseFile(kSample));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, kSample);
}

TEST(ClipResponseFile, HexEncodeChunkAppendsTwoDigitsPerByte) {
  const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  std::string text = "x";
  // The return value counts bytes, not characters, and the existing "x" shows the digits are
  // appended rather than replacing the text.
  EXPECT_EQ(HexEncodeChunk(bytes, text), 4u);
  EXPECT_EQ(text, "x000FA5FF");
}

TEST(ClipResponseFile, HexDecodeIsExact) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Only even-length runs of hex digits in either case pass. The empty text is valid and decodes
  // to zero bytes. Whitespace, signs and a prefix all fail.
  const Case cases[] = {
      {"", true},    {"00ff", true}, {"A5", true},  {"0", false},    {"A5F", false},
      {"0G", false}, {" 0", false},  {"0x", false}, {"A5\n", false}, {"+5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HexDecode(c.text).has_value(), c.valid);
  }
  EXPECT_EQ(*HexDecode("00ffA5"), (std::vector<uint8_t>{0x00, 0xFF, 0xA5}));
  // The decoder stops at the view's end even when the characters behind it are digits.
  const std::string_view head = std::string_view("A5F0").substr(0, 3);
  // The view holds "A5F", three digits, so it has odd length.
  EXPECT_FALSE(HexDecode(head));
}

TEST(ClipResponseFile, AcceptsRecordsWithOrWithoutTheirTrailer) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"lower-case digits", Edited([](std::string& t) {
         for (char& c : t) c = static_cast<char>(std::tolower(c));
       })},
      {"wrong trailing magic", Edited([](std::string& t) { t.replace(224, 8, "DEADBEEF"); })},
      {"no trailing magic (224 digits)", Edited([](std::string& t) { t.resize(224); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto decoded = DecodeClipResponseFile(c.text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, kSample);
  }
}

TEST(ClipResponseFile, RejectsAnythingElseWhole) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  ClipResponseValues withNan = kSample;
  // Non-finite values still encode, so these cases test only the decoder's rejection.
  withNan[5] = nan;
  ClipResponseValues withInf = kSample;
  withInf[12] = -inf;

  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"trailing line break", Edited([](std::string& t) { t += "\n"; })},
      {"odd length", Edited([](std::string& t) { t.pop_back(); })},
      {"stray character", Edited([](std::string& t) { t[100] = 'G'; })},
      {"wrong magic", Edited([](std::string& t) { t.replace(0, 8, "20504C44"); })},
      {"version 2", Edited([](std::string& t) { t.replace(8, 8, "02000000"); })},
      {"header only", Edited([](std::string& t) { t.resize(16); })},
      {"twelve values", Edited([](std::string& t) { t.resize(16 + 12 * 16); })},
      {"longer than a record", Edited([](std::string& t) { t += "00"; })},
      {"NaN value", EncodeClipResponseFile(withNan)},
      {"infinite value", EncodeClipResponseFile(withInf)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(DecodeClipResponseFile(c.text));
  }
}

TEST(ClipResponseFile, MagicAndVersionComeFromTheFormat) {
  const ClipFileFormat other{0x12345678, 7, "clp"};
  const std::string text = EncodeClipResponseFile(kSample, other);
  // 0x12345678 comes out as 78 56 34 12, showing the little-endian byte order. Version 7 likewise
  // becomes 07000000.
  EXPECT_EQ(text.substr(0, 16), "7856341207000000");
  EXPECT_TRUE(DecodeClipResponseFile(text, other));
  // The default format's magic differs from this one's, so the same text is rejected without
  // `other`.
  EXPECT_FALSE(DecodeClipResponseFile(text));
}

// Breaking text into lines, with a width of one unit per character so the rules show plainly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextWrap.h"

using iplug::igraphics::WrapText;

namespace {

float Characters(const std::string& s) {
  float n = 0.f;
  for (unsigned char c : s) n += (c & 0xC0u) != 0x80u ? 1.f : 0.f;
  return n;
}

TEST(TextWrap, LinesBreakAtBreaksThenBetweenWordsThenInsideTooLongWords) {
  struct Case {
    const char* text;
    float width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"short", 10.f, {"short"}},
      {"", 10.f, {""}},
      {"one\ntwo", 10.f, {"one", "two"}},
      {"one\r\ntwo\n", 10.f, {"one", "two", ""}},
      {"a line that wraps", 10.f, {"a line", "that wraps"}},
      {"exactly ten", 11.f, {"exactly ten"}},
      {"abcdefghijkl xy", 5.f, {"abcde", "fghij", "kl xy"}},
      // A path breaks after a slash where one fits in the line, else where the line ends.
      {"\"/usr/share/doc/index.html\" failed", 12.f, {"\"/usr/share/", "doc/", "index.html\"", "failed"}},
      {"/abcdefghijklmn", 5.f, {"/abcd", "efghi", "jklmn"}},
      // A multi-byte character is never split.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3.f, {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.width, Characters), c.lines) << c.text;
}

} // namespace

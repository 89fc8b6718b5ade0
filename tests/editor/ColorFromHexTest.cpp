/*
 * Checks that ColorFromHex skips the first character, reads the hex digits after it up to the
 * first non-digit, keeps each channel within 0..255, and gives black at the asked alpha when there
 * are no digits.
 */
#include <gtest/gtest.h>

#include "ColorFromHex.h"

using namespace ferrolith;
using namespace ferrolith::editor;

using namespace iplug::igraphics;

TEST(ColorFromHex, ReadsDigitsAfterTheFirstCharacter) {
  struct Case {
    const char* text;
    int alpha;
    IColor expected;
  } cases[] = {
      {"#b4b7bc", 255, {255, 180, 183, 188}},
      {"#B4B7BC", 255, {255, 180, 183, 188}},
      {"#", 128, {128, 0, 0, 0}},
      {"", 10, {10, 0, 0, 0}},
      {"x0000ff", 255, {255, 0, 0, 255}},
      {"#12zz", 255, {255, 0, 0, 0x12}},
      {"#ffffffff", 255, {255, 0, 0, 0}},       // past the sign bit: no channel below zero
      {"#7fffffff", 255, {255, 255, 255, 255}}, // past six digits: no channel above 255
  };
  for (const Case& c : cases) EXPECT_EQ(ColorFromHex(c.text, c.alpha), c.expected) << c.text;
  // A null pointer is read like empty text: black at the given alpha.
  EXPECT_EQ(ColorFromHex(nullptr, 7), IColor(7, 0, 0, 0));
}

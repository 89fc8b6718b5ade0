/*
 * Checks the XML number text helpers: FormatXMLNumber prints fixed notation with six decimals and
 * no minus sign on a zero result, and ParseXMLNumber reads text without the locale, giving no
 * value only for non-finite numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "XMLNumberText.h"

using namespace ferrolith;

TEST(XMLNumberText, FormatsSixDecimals) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0.500000"},         {-24.0, "-24.000000"}, {123.4567891, "123.456789"},
      {20000.0, "20000.000000"}, {4.9e-7, "0.000000"},  {-4.9e-7, "0.000000"},
      {-0.0, "0.000000"},        {5.1e-7, "0.000001"},  {1e15, "1000000000000000.000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatXMLNumber(c.value), c.text) << c.value;
}

TEST(XMLNumberText, FormatsTheLargestDouble) {
  const std::string text = FormatXMLNumber(std::numeric_limits<double>::max());
  // The largest double has 309 integer digits; the point and six decimals add 7.
  EXPECT_EQ(text.size(), 309u + 7u);
  EXPECT_EQ(ParseXMLNumber(text.c_str()), std::numeric_limits<double>::max());
}

TEST(XMLNumberText, ReadsAsPrintfWouldWithoutTheLocale) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"0.500000", 0.5}, {"  2.5", 2.5}, {"+3", 3.0},  {"-6.25", -6.25}, {"1.5abc", 1.5}, {"1e3", 1000.0},
      {"abc", 0.0},      {"", 0.0},      {"+-1", 0.0}, {"0,5", 0.0},     {"\t\n7", 7.0},  {".25", 0.25},
  };
  for (const auto& c : cases) {
    const auto value = ParseXMLNumber(c.text);
    // Texts with no number, such as "abc", "" or "+-1", still yield 0.0, and "0,5" yields the 0
    // before its comma, so only non-finite input is refused.
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
  }
  EXPECT_EQ(ParseXMLNumber(nullptr), 0.0);
}

TEST(XMLNumberText, RefusesNonFiniteValues) {
  // "1e999" and "-1e400" overflow to infinity and are refused like "inf".
  for (const char* text : {"nan", "NaN", "-nan", "inf", "-inf", "infinity", "1e999", "-1e400", "+inf"})
    EXPECT_FALSE(ParseXMLNumber(text).has_value()) << text;
}

/*
 * Writes and reads the numbers stored in XML with std::to_chars and std::from_chars, which ignore
 * the process locale, so '.' is the decimal point whatever locale the host sets.
 */
#include "XMLNumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace ferrolith {

std::string FormatXMLNumber(double value) {
  // The longest finite double in fixed notation has 309 integer digits.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  std::string text(buf, res.ptr);
  // A small negative value such as -0.0000001 rounds to "-0.000000"; dropping the sign makes it
  // match zero.
  if (text == "-0.000000") text.erase(0, 1);
  return text;
}

std::optional<double> ParseXMLNumber(const char* text) {
  // A missing attribute text reads as zero.
  if (!text) return 0.0;
  const char* begin = text;
  while (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')) ++begin;
  const bool explicitPlus = *begin == '+';
  if (explicitPlus) ++begin;
  // from_chars takes no '+'; a "+-1" must not become -1.
  if (explicitPlus && *begin == '-') return 0.0;
  double value = 0.0;
  auto res = std::from_chars(begin, begin + std::strlen(begin), value, std::chars_format::general);
  if (res.ec == std::errc::invalid_argument) return 0.0;
  // from_chars also accepts "inf" and "nan"; those and overflowing texts such as "1e400" give no
  // value.
  if (res.ec == std::errc::result_out_of_range || !std::isfinite(value)) return std::nullopt;
  return value;
}

} // namespace ferrolith

/*
 * Converts between a parameter's plain value and text. Reading tries the parameter's own
 * display-text mapping on the trimmed text before parsing a number. Showing adds the unit label
 * only to values without a display text.
 */
#include "TypedValue.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "EditorVocabulary.h"
#include "IParam.h"

namespace ferrolith::editor {

namespace {
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
} // namespace

bool ReadTypedValue(const IParam& param, std::string_view text, double& plain) {
  const std::string_view trimmed = Trim(text);
  if (trimmed.empty()) return false;
  double value = 0.0;
  // MapDisplayText takes a C string, and a string_view need not end in a null, hence the copy.
  const std::string whole(trimmed);
  if (param.MapDisplayText(whole.c_str(), &value)) {
    plain = param.Constrain(value);
    return true;
  }
  std::string_view number = trimmed;
  // from_chars takes no leading "+", so it is skipped: "+3 dB" reads as 3.
  if (number.front() == '+') number.remove_prefix(1);
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end == number.data() || !std::isfinite(value)) return false;
  // Whatever follows the number must be the parameter's unit.
  const std::string_view rest = Trim(number.substr(static_cast<size_t>(end - number.data())));
  // The unit compares without case: with label "Hz", "250hz" is accepted and "250 kHz" is refused.
  if (!rest.empty() && !EqualsIgnoringCase(rest, param.GetLabel())) return false;
  plain = param.Constrain(value);
  return true;
}

std::string ShownValueText(const IParam& param, double plain, bool withUnit) {
  std::string text = param.GetDisplay(plain);
  if (withUnit && !param.GetDisplayText(plain) && *param.GetLabel()) text += std::string(" ") + param.GetLabel();
  return text;
}

} // namespace ferrolith::editor

/*
 * Holds one plug-in parameter: its range, step, flags, display labels and current value. Declare
 * fixes the range and step first and then constrains the default. Conversion to and from the
 * host's 0..1 range goes through a cloned Shape and always passes through Constrain. Text goes out
 * through GetDisplay and comes back through StringToValue, which tries labels first, then list
 * indices, then plain numbers.
 */
#include "IParam.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace iplug {

namespace {

// Keeps at most kTextLength - 1 characters; a null text becomes empty.
std::string Bounded(const char* text) {
  std::string s = text ? text : "";
  if (s.size() >= IParam::kTextLength) s.resize(IParam::kTextLength - 1);
  return s;
}

// Example: step 0.25 scales to 2.5 and then 25, so two decimals; the 1e-9 tolerance absorbs binary
// rounding, and the count stops at six.
int DecimalsOfStep(double step) {
  int decimals = 0;
  double scaled = step;
  while (decimals < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9) {
    scaled *= 10.0;
    ++decimals;
  }
  return decimals;
}

// Formats with the C locale whatever the host process has set.
std::string FormatFixed(double value, int decimals) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// ASCII-only lowering, so label matching does not depend on the host's locale.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// "+.5", "-3" and ".5x" start like numbers; "x2" and "." do not.
bool StartsLikeANumber(std::string_view s) {
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  if (!s.empty() && s.front() == '.') s.remove_prefix(1);
  return !s.empty() && s.front() >= '0' && s.front() <= '9';
}

// Digits only, with an optional leading '+': "2", "+2"; not "2.0", "2x" or "-1".
bool ReadWholeNumber(std::string_view s, int& number) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), number);
  return ec == std::errc() && end == s.data() + s.size();
}

} // namespace

double IParam::ShapeLinear::NormalizedToValue(double normalized, const IParam& param) const {
  return param.GetMin() + normalized * param.GetRange();
}

double IParam::ShapeLinear::ValueToNormalized(double value, const IParam& param) const {
  // A zero range maps every value to 0 instead of dividing by zero.
  return param.GetRange() > 0.0 ? (value - param.GetMin()) / param.GetRange() : 0.0;
}

double IParam::ShapePowCurve::NormalizedToValue(double normalized, const IParam& param) const {
  // Example: shape 2 and normalized 0.5 give min + 0.25 * range.
  return param.GetMin() + std::pow(normalized, mShape) * param.GetRange();
}

double IParam::ShapePowCurve::ValueToNormalized(double value, const IParam& param) const {
  if (param.GetRange() <= 0.0) return 0.0;
  // Clamping before pow keeps the base non-negative, so the inverse curve cannot yield NaN.
  const double linear = std::clamp((value - param.GetMin()) / param.GetRange(), 0.0, 1.0);
  return std::pow(linear, 1.0 / mShape);
}

IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) {}

void IParam::Declare(const char* name, double defaultVal, double minVal, double maxVal, double step, const char* label,
                     int flags, const char* group, const Shape& shape, int unit) {
  mType = kTypeDouble;
  mName = Bounded(name);
  mLabel = Bounded(label);
  mGroup = Bounded(group);
  mFlags = flags;
  // A step of zero or below becomes 1.
  mStep = step > 0.0 ? step : 1.0;
  mMin = minVal;
  // The range is at least one step: min 0, max 0, step 1 gives max 1.
  mMax = std::max(maxVal, minVal + mStep);
  mUnit = unit;
  mShape = shape.Clone();
  mDisplayPrecision = DecimalsOfStep(mStep);
  mDisplayTexts.clear();
  // Constrain reads mStep, mMin and mMax, so these must be set before the default is constrained.
  mDefault = Constrain(defaultVal);
  mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::DeclareEnum(const char* name, int defaultVal, int nEnums, const char* label, int flags,
                         const char* group) {
  // Example: three entries give range 0..2 in steps of 1; a single entry still gets 0..1.
  Declare(name, defaultVal, 0.0, std::max(nEnums - 1, 1), 1.0, label, flags | kFlagStepped, group);
  // Declare sets kTypeDouble, so the enum type must be set after it.
  mType = kTypeEnum;
}

// Entries are appended without a duplicate check; lookups return the first match.
void IParam::SetDisplayText(double value, const char* text) { mDisplayTexts.emplace_back(value, text ? text : ""); }

const char* IParam::GetDisplayText(double value) const {
  for (const auto& [v, text] : mDisplayTexts)
    if (v == value) return text.c_str();
  return nullptr;
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* value) const {
  if (idx < 0 || idx >= NDisplayTexts()) return nullptr;
  const auto& entry = mDisplayTexts[static_cast<size_t>(idx)];
  if (value) *value = entry.first;
  return entry.second.c_str();
}

bool IParam::MapDisplayText(const char* text, double* value) const {
  if (!text) return false;
  const std::string_view wanted = TrimSpaces(text);
  for (const auto& [v, t] : mDisplayTexts)
    if (EqualsIgnoringCase(t, wanted)) {
      *value = v;
      return true;
    }
  return false;
}

// Example: range 1 with step 0.25 gives 4 steps.
int IParam::NSteps() const { return GetStepped() ? static_cast<int>(std::lround(GetRange() / mStep)) : 0; }

double IParam::Constrain(double value) const {
  if (!std::isfinite(value)) value = mDefault;
  // Snapping is measured from mMin: min 0, step 0.25, value 0.6 gives 0.5. The clamp follows, so
  // rounding cannot pass mMax.
  if (GetStepped()) value = mMin + std::round((value - mMin) / mStep) * mStep;
  return std::clamp(value, mMin, mMax);
}

double IParam::ToNormalized(double value) const {
  return std::clamp(mShape->ValueToNormalized(Constrain(value), *this), 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const {
  // A non-finite input leaves the current value unchanged.
  if (!std::isfinite(normalized)) return Value();
  return Constrain(mShape->NormalizedToValue(std::clamp(normalized, 0.0, 1.0), *this));
}

std::string IParam::GetDisplay(double value) const {
  if (const char* text = GetDisplayText(value)) return text;
  std::string number = FormatFixed(value, mDisplayPrecision);
  // Example: -0.001 at two decimals formats as "-0.00", which is replaced by "0.00".
  if (number.find_first_not_of("-0.") == std::string::npos) number = FormatFixed(0.0, mDisplayPrecision);
  // Whole-number displays carry no sign.
  if (GetSignDisplay() && mDisplayPrecision > 0 && value > 0.0 && number.find_first_not_of("0.") != std::string::npos)
    number.insert(number.begin(), '+');
  return number;
}

bool IParam::IsList() const { return mType == kTypeEnum && !mDisplayTexts.empty(); }

bool IParam::ListIndexFromText(const char* text, double* value) const {
  int index = 0;
  // The index must lie within mMin..mMax.
  if (!ReadWholeNumber(TrimSpaces(text), index) || index < mMin || index > mMax) return false;
  // Where a label reads as a number ("2x", "1:1"), a bare number could mean that label or the
  // position in the list: it is refused rather than guessed.
  for (const auto& entry : mDisplayTexts)
    if (StartsLikeANumber(entry.second)) return false;
  *value = index;
  return true;
}

bool IParam::StringToValue(const char* text, double* value) const {
  if (!text) return false;
  if (MapDisplayText(text, value)) return true;
  if (IsList()) return ListIndexFromText(text, value);
  const char* begin = text;
  while (*begin == ' ') ++begin;
  if (*begin == '+') ++begin;
  const char* end = begin + std::strlen(begin);
  double parsed = 0.0;
  auto res = std::from_chars(begin, end, parsed);
  // Trailing text is not checked, so "3 dB" reads as 3; a text with no digits fails.
  if (res.ec != std::errc() || res.ptr == begin || !std::isfinite(parsed)) return false;
  *value = Constrain(parsed);
  return true;
}

} // namespace iplug

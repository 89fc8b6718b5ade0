#pragma once
// What kind of value a parameter holds, as plain data: an enumeration with one text per value,
// or a double with its range, step, unit, sign display and shape. Every declaration reads its
// kind; the handful of kinds shared by many parameters are defined here.

#include <span>

#include "IParam.h"

namespace ferrolith {

// A text shown instead of the number at exactly this value.
struct ValueText {
  double value;
  const char* text;
};

struct ParamKind {
  iplug::IParam::EParamType type = iplug::IParam::kTypeDouble;
  double min = 0.0;
  double max = 1.0;
  double step = 1.0;
  const char* unit = "";
  bool isSigned = false;                   // a non-zero value is shown with its sign
  double curvePower = 0.0;                 // 0: linear; else value = min + range * normalised^curvePower
  std::span<const char* const> labels{};   // enumerations: the text of each value, from 0
  std::span<const ValueText> valueTexts{}; // doubles: texts at single values

  constexpr bool IsEnum() const { return type == iplug::IParam::kTypeEnum; }
  constexpr int NumValues() const { return static_cast<int>(labels.size()); }
};

// An enumeration of the values 0 to labels.size() - 1.
constexpr ParamKind Enumeration(std::span<const char* const> labels) {
  return {.type = iplug::IParam::kTypeEnum, .max = static_cast<double>(labels.size()) - 1.0, .labels = labels};
}

namespace param_kind {

inline constexpr const char* kOffOnLabels[] = {"Off", "On"};
inline constexpr ValueText kDryWetTexts[] = {{0.0, "Dry"}, {100.0, "Wet"}};

inline constexpr ParamKind kSwitch = Enumeration(kOffOnLabels);
inline constexpr ParamKind kGain_dB{.min = -24.0, .max = 24.0, .step = 0.01, .unit = "dB", .isSigned = true};
inline constexpr ParamKind kCeiling_dBFS{.min = -48.0, .max = 6.0, .step = 0.01, .unit = "dBFS", .isSigned = true};
inline constexpr ParamKind kPercent{.min = 0.0, .max = 100.0, .step = 0.1, .unit = "%"};
inline constexpr ParamKind kMix_pct{.min = 0.0, .max = 100.0, .step = 0.1, .unit = "%", .valueTexts = kDryWetTexts};
// The sign flag has no visible effect at a step of 1 (whole numbers carry no sign).
inline constexpr ParamKind kCrossover_Hz{
    .min = 10.0, .max = 20000.0, .step = 1.0, .unit = "Hz", .isSigned = true, .curvePower = 4.0};
inline constexpr ParamKind kScaleFactor{.min = 1.0, .max = 3.0, .step = 0.01};

} // namespace param_kind

} // namespace ferrolith

#pragma once
// One plug-in parameter: its declaration (kind, range, step, shape, texts, flags) and its
// current value. The value is atomic because the audio thread (host automation) and the main
// thread (editor, state restore) both write it.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace iplug {

class IParam {
public:
  // Type codes as stored in parameter key tables.
  enum EParamType { kTypeNone = 0, kTypeBool = 1, kTypeInt = 2, kTypeEnum = 3, kTypeDouble = 4 };

  enum EFlags {
    kFlagsNone = 0,
    kFlagCannotAutomate = 1,
    kFlagStepped = 2,
    kFlagNegateDisplay = 4,
    kFlagSignDisplay = 8,
  };

  // Maps the normalised range 0..1 onto the parameter's range.
  struct Shape {
    virtual ~Shape() = default;
    virtual std::unique_ptr<Shape> Clone() const = 0;
    virtual double NormalizedToValue(double normalized, const IParam& param) const = 0;
    virtual double ValueToNormalized(double value, const IParam& param) const = 0;
  };

  struct ShapeLinear final : Shape {
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<ShapeLinear>(*this); }
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
  };

  struct ShapePowCurve final : Shape {
    explicit ShapePowCurve(double shape) : mShape(shape) {}
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<ShapePowCurve>(*this); }
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
    double mShape;
  };

  static constexpr int kUnitCustom = 21;
  static constexpr size_t kTextLength = 32; // name, label and group, terminator included

  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void Declare(const char* name, double defaultVal, double minVal, double maxVal, double step, const char* label = "",
               int flags = 0, const char* group = "", const Shape& shape = ShapeLinear(), int unit = kUnitCustom);
  void DeclareEnum(const char* name, int defaultVal, int nEnums, const char* label = "", int flags = 0,
                   const char* group = "");
  // A text shown instead of the number when the value equals `value` exactly.
  void SetDisplayText(double value, const char* text);

  EParamType Type() const { return mType; }
  int GetFlags() const { return mFlags; }
  bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
  bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
  bool GetSignDisplay() const { return (mFlags & kFlagSignDisplay) != 0; }
  const char* GetName() const { return mName.c_str(); }
  const char* GetLabel() const { return mLabel.c_str(); }
  const char* GetGroup() const { return mGroup.c_str(); }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  const char* GetDisplayText(double value) const; // nullptr when the value has none
  const char* GetDisplayTextAtIdx(int idx, double* value = nullptr) const;
  // Finds the value whose display text is `text`, ignoring case and surrounding spaces; false
  // when none matches.
  bool MapDisplayText(const char* text, double* value) const;
  int NSteps() const; // stepped parameters: number of steps; continuous: 0

  double Value() const { return mValue.load(std::memory_order_relaxed); }
  int Int() const { return static_cast<int>(Value()); }
  bool Bool() const { return Value() >= 0.5; }
  double GetNormalized() const { return ToNormalized(Value()); }

  // Setters snap to the step where the parameter is stepped and clamp to the range.
  void Set(double value) { mValue.store(Constrain(value), std::memory_order_relaxed); }
  void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
  void SetToDefault() { Set(mDefault); }

  double Constrain(double value) const;
  double ToNormalized(double value) const;        // constrained value -> 0..1
  double FromNormalized(double normalized) const; // 0..1 -> constrained value

  // The value as text: display text where one matches, else the number with the step's
  // precision (and a sign when the sign flag is set).
  std::string GetDisplay(double value) const;
  std::string GetDisplay() const { return GetDisplay(Value()); }
  // Reads a text typed by the user or the host. A display text is matched ignoring case. A list
  // (an enumeration with texts) then takes only a whole number within its range, as the
  // position in the list, and that only when none of its texts reads as a number; any other
  // text is refused. Other parameters take a number. False when the text is refused.
  bool StringToValue(const char* text, double* value) const;
  // An enumeration whose values all show as texts.
  bool IsList() const;

private:
  bool ListIndexFromText(const char* text, double* value) const;

  EParamType mType = kTypeNone;
  int mFlags = 0;
  std::string mName, mLabel, mGroup;
  double mMin = 0.0, mMax = 1.0, mStep = 1.0, mDefault = 0.0;
  int mDisplayPrecision = 0;
  int mUnit = kUnitCustom;
  std::unique_ptr<Shape> mShape;
  std::vector<std::pair<double, std::string>> mDisplayTexts;
  std::atomic<double> mValue{0.0};
};

} // namespace iplug

#pragma once
// A linear ramp of one parameter value. The target is set once at a block start; the users of the
// value step it once per processed sample, so a change spans one ramp length.

#include <cmath>
#include <cstdint>

class ParamSmoother {
public:
  // Prepares a fresh ramp state at the given value; the target is kept.
  void Reset(double value, int32_t rampLength) {
    current_ = value;
    length_ = rampLength > 0 ? rampLength : 1;
    counter_ = 0;
  }

  void SetTarget(double value) {
    if (value != target_ || std::isnan(value) || std::isnan(target_)) {
      target_ = value;
      step_ = (value - current_) / length_;
      counter_ = 0;
      changed_ = true;
    } else {
      changed_ = false;
    }
  }

  double Next() {
    if (!changed_) return target_;
    if (counter_ < length_) {
      current_ += step_;
      ++counter_;
      return current_;
    }
    current_ = target_;
    return target_;
  }

  double Target() const { return target_; }
  int32_t Length() const { return length_; }
  bool Changed() const { return changed_; }

private:
  double step_ = 0.0;
  double current_ = 0.0;
  double target_ = 0.0;
  int32_t length_ = 1;
  int32_t counter_ = 0;
  bool changed_ = false;
};

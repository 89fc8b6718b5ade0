#pragma once
// A linear ramp of one parameter value. The target is set once at a block start; the users of the
// value step it once per processed sample, so a change spans one ramp length.

#include <cmath>
#include <cstdint>

namespace ferrolith {

class ParamSmoother {
public:
  // Prepares a fresh ramp state at the given value; the target is kept.
  void Reset(double value, int32_t rampLength) {
    mCurrent = value;
    mLength = rampLength > 0 ? rampLength : 1;
    mCounter = 0;
  }

  void SetTarget(double value) {
    if (value != mTarget || std::isnan(value) || std::isnan(mTarget)) {
      mTarget = value;
      mStep = (value - mCurrent) / mLength;
      mCounter = 0;
      mChanged = true;
    } else {
      mChanged = false;
    }
  }

  double Next() {
    if (!mChanged) return mTarget;
    if (mCounter < mLength) {
      mCurrent += mStep;
      ++mCounter;
      return mCurrent;
    }
    mCurrent = mTarget;
    return mTarget;
  }

  double Target() const { return mTarget; }
  int32_t Length() const { return mLength; }
  bool Changed() const { return mChanged; }

private:
  double mStep = 0.0;
  double mCurrent = 0.0;
  double mTarget = 0.0;
  int32_t mLength = 1;
  int32_t mCounter = 0;
  bool mChanged = false;
};

} // namespace ferrolith

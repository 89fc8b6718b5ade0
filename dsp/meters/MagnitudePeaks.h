#pragma once
// The running maximum of two channels' magnitudes over a run, as the peak history gathers it.

#include <cstdint>

#include "VectorPath.h"

namespace ferrolith {

// value = std::max(value, std::max(|a[k]|, |b[k]|)) for k < count. A NaN from a is taken by the
// inner selection and then never by the outer one, as in those steps, so the result is the largest
// of the values that step would take, whatever the order: every path gives it bit for bit.
double RaiseToLargerMagnitudes(double value, const double* a, const double* b, int32_t count);
double RaiseToLargerMagnitudes(VectorPath path, double value, const double* a, const double* b, int32_t count);

} // namespace ferrolith

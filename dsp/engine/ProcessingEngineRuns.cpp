/*
 * Runs the output stage's per-value loops on the chosen VectorPath: each public function wraps its
 * loop from Loops in a lambda and passes it to OnPath, and the loop is forced inline into that
 * lambda. Every loop works on each index alone and keeps no state between calls. AllFinite is the
 * only one that returns a value, which it carries out of the lambda through a captured local.
 */
#include "ProcessingEngineRuns.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VectorPathWork.h"

namespace ferrolith {

namespace {

// The loops, inlined into a function built for each instruction set, where the compiler takes
// them in vectors of that set.
struct Loops {
  [[gnu::always_inline]] static void CopyFinite(const double* from, double* to, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      const double x = from[i];
      // x - x is 0 only for finite x; infinity and NaN both give NaN, the test fails and 0 is
      // written. x is read before to[i] is written, so from may equal to.
      to[i] = x - x == 0.0 ? x : 0.0;
    }
  }
  [[gnu::always_inline]] static void MixDryAtRest(const double* __restrict dry, double* __restrict wet, int32_t count,
                                                  double dryGain, double b, bool dryFirst) {
    if (dryFirst)
      for (int32_t i = 0; i < count; ++i) wet[i] = dry[i] * dryGain * (1.0 - b) + wet[i] * b;
    else
      for (int32_t i = 0; i < count; ++i) wet[i] = wet[i] * b + dry[i] * dryGain * (1.0 - b);
  }
  // x - x is 0 for a finite x and NaN for any other, so sums of them stay 0 only where every
  // value is finite: one subtraction and one addition a value, in two vectors whose chains
  // overlap.
  [[gnu::always_inline]] static bool AllFinite(const double* values, int32_t count) {
    using Quad = double __attribute__((vector_size(32)));
    Quad first{};
    Quad second{};
    int32_t i = 0;
    // Eight values a pass, four per vector. For count 13 one pass covers 0 to 7, and the scalar
    // tail adds 8 to 12.
    for (; i + 8 <= count; i += 8) {
      Quad a;
      Quad b;
      // memcpy loads the vectors with no alignment needed of values.
      std::memcpy(&a, values + i, sizeof a);
      std::memcpy(&b, values + i + 4, sizeof b);
      first += a - a;
      second += b - b;
    }
    const Quad both = first + second;
    double check = (both[0] + both[1]) + (both[2] + both[3]);
    for (; i < count; ++i) check += values[i] - values[i];
    // A NaN anywhere stays NaN through every later sum. A count of 0 leaves check at 0 and returns
    // true.
    return check == 0.0;
  }
  [[gnu::always_inline]] static void HalfSumsAsFloats(const double* __restrict a, const double* __restrict b,
                                                      float* __restrict to, int32_t count) {
    // Summed and halved in double, then rounded to float once.
    for (int32_t i = 0; i < count; ++i) to[i] = static_cast<float>(0.5 * (a[i] + b[i]));
  }
  [[gnu::always_inline]] static void Magnitudes(const double* __restrict left, const double* __restrict right,
                                                double* __restrict leftOut, double* __restrict rightOut,
                                                double* __restrict largerOut, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      const double l = std::fabs(left[i]);
      const double r = std::fabs(right[i]);
      leftOut[i] = l;
      rightOut[i] = r;
      largerOut[i] = std::max(l, r);
    }
  }
};

} // namespace

void CopyFinite(VectorPath path, const double* from, double* to, int32_t count) {
  OnPath(
      path, [=]() __attribute__((always_inline)) { Loops::CopyFinite(from, to, count); });
}

bool AllFinite(VectorPath path, const double* values, int32_t count) {
  // The lambda writes through a reference, so its result reaches this local.
  bool finite = true;
  OnPath(
      path, [&]() __attribute__((always_inline)) { finite = Loops::AllFinite(values, count); });
  return finite;
}

void MixDryAtRest(VectorPath path, const double* dry, double* wet, int32_t count, double dryGain, double b,
                  bool dryFirst) {
  OnPath(
      path, [=]() __attribute__((always_inline)) { Loops::MixDryAtRest(dry, wet, count, dryGain, b, dryFirst); });
}

void HalfSumsAsFloats(VectorPath path, const double* a, const double* b, float* to, int32_t count) {
  OnPath(
      path, [=]() __attribute__((always_inline)) { Loops::HalfSumsAsFloats(a, b, to, count); });
}

void Magnitudes(VectorPath path, const double* left, const double* right, double* leftOut, double* rightOut,
                double* largerOut, int32_t count) {
  OnPath(
      path, [=]() __attribute__((always_inline)) {
        Loops::Magnitudes(left, right, leftOut, rightOut, largerOut, count);
      });
}

} // namespace ferrolith

#pragma once
// The transcendental parts of the tube and tape saturation over a run of samples: given each
// sample's accumulator and control values, the tube's limited nonlinear ratio and the tape's
// nonlinear term. Three builds of the same steps, chosen once by the processor: AVX-512 and AVX2
// (the tube's exp, e^x - 1 and tanh written out in the kernels, glibc's vector sin and tan for the
// tape, and fused multiply-adds), whose tube ratios are within a few units in the last place of 1
// of the scalar ones and tape terms within 4 units in the last place of each function, and a
// portable one that calls the scalar functions and so matches the per-sample model exactly.

#include <cstdint>

namespace ferrolith {

enum class SaturationKernelPath : int32_t { kPortable = 0, kAvx2 = 1, kAvx512 = 2 };

// The widest path this processor runs.
SaturationKernelPath BestSaturationKernelPath();
bool SaturationKernelPathAvailable(SaturationKernelPath path);

// r[i] = the tube's ratio for a[i] / 4, b[i] / 9 at the drive 3.705064 tanh(1.6788040181225603
// acc[i]), a NaN ratio read as 0, limited to +-limit.
void TubeRatioRun(SaturationKernelPath path, const double* acc, const double* a, const double* b, double limit,
                  double* r, int32_t n);

// q[i] = cubedDrive x (b[i] (acc[i] - tan acc[i]) + m), m being sin(acc[i]) / sin(2 acc[i]) x a[i],
// or a[i] / 2 where acc[i] is 0.
void TapeTermRun(SaturationKernelPath path, const double* acc, const double* a, const double* b, double cubedDrive,
                 double* q, int32_t n);

} // namespace ferrolith

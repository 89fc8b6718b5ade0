/*
 * ComplexFFT reorders the n/2 points by bit reversal and runs radix-2 butterfly passes. RealFFT
 * packs even samples as real parts and odd ones as imaginary parts, runs ComplexFFT, then
 * untangles the half-size result.
 */
#include "RealFFT.h"

#include <cmath>
#include <utility>

namespace ferrolith::displays {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Complex transform of `count` points stored as interleaved (re, im); exponent sign +1.
void ComplexFFT(float* data, int count) {
  const int n = count * 2;
  // Bit-reversal permutation.
  for (int i = 0, j = 0; i < n; i += 2) {
    if (j > i) {
      std::swap(data[j], data[i]);
      std::swap(data[j + 1], data[i + 1]);
    }
    // Advances j in bit-reversed order, counted in floats. With count = 4, j runs 0, 4, 2, 6, so
    // points 1 and 2 swap while 0 and 3 stay.
    int m = count;
    while (m >= 2 && j >= m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  // Butterfly passes; the twiddle advances by the trigonometric recurrence.
  for (int mmax = 2; n > mmax; mmax <<= 1) {
    const int step = mmax << 1;
    const double theta = 2.0 * kPi / mmax;
    const double s = std::sin(0.5 * theta);
    // wpr is cos(theta) - 1 written as -2 sin^2(theta/2), which keeps precision when theta is
    // small.
    const double wpr = -2.0 * s * s, wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int m = 0; m < mmax; m += 2) {
      const auto fr = static_cast<float>(wr), fi = static_cast<float>(wi);
      for (int i = m; i < n; i += step) {
        const int j = i + mmax;
        const float tr = fr * data[j] - fi * data[j + 1];
        const float ti = fr * data[j + 1] + fi * data[j];
        data[j] = data[i] - tr;
        data[j + 1] = data[i + 1] - ti;
        data[i] += tr;
        data[i + 1] += ti;
      }
      const double t = wr;
      wr = t * wpr - wi * wpi + wr;
      wi = wi * wpr + t * wpi + wi;
    }
  }
}

} // namespace

void RealFFT(float* data, int n) {
  ComplexFFT(data, n / 2);
  // Split step: bins k and n/2 - k of the half-size transform give those of the real one.
  const double theta = 2.0 * kPi / n; // n is even
  const double s = std::sin(0.5 * theta);
  const double wpr = -2.0 * s * s, wpi = std::sin(theta);
  double wr = 1.0 + wpr, wi = wpi;
  // Each step fills bins k and n/2 - k together from the same two entries.
  for (int k = 1; k < n / 4; ++k) {
    const int i1 = 2 * k, i2 = i1 + 1, i3 = n - 2 * k, i4 = i3 + 1;
    const float h1r = 0.5f * (data[i1] + data[i3]);
    const float h1i = 0.5f * (data[i2] - data[i4]);
    const float h2r = 0.5f * (data[i2] + data[i4]);
    const float h2i = -0.5f * (data[i1] - data[i3]);
    const auto fr = static_cast<float>(wr), fi = static_cast<float>(wi);
    data[i1] = h1r + fr * h2r - fi * h2i;
    data[i2] = h1i + fr * h2i + fi * h2r;
    data[i3] = h1r - fr * h2r + fi * h2i;
    data[i4] = -h1i + fr * h2i + fi * h2r;
    const double t = wr;
    wr = t * wpr - wi * wpi + wr;
    wi = wi * wpr + t * wpi + wi;
  }
  // Complex bin 0 holds the sum of the even samples in re and of the odd ones in im. Their sum is
  // therefore real bin 0, and their difference the Nyquist bin.
  const float re0 = data[0], im0 = data[1];
  data[0] = re0 + im0;
  data[1] = 0.f;
  data[n] = re0 - im0;
  data[n + 1] = 0.f;
}

} // namespace ferrolith::displays

#include "ComplexFFT.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "PreparationStop.h"

namespace ferrolith {

namespace {

constexpr double kSqrtHalf = 0.70710678118654752440;
constexpr int kMinTableLog = 4;     // N = 16
constexpr int kMaxTableLog = 20;    // N = 1,048,576
constexpr int kEighthTableLog = 10; // from N = 1024 only an eighth of the circle is stored
// Sub-transforms from this size on (a few milliseconds each) look whether the build they work
// for was abandoned: a whole transform of a million points takes tens of milliseconds.
constexpr int32_t kStopCheckSize = 1 << 16;

using TwiddleTables = std::array<std::vector<double>, kMaxTableLog + 1>;

// Entry k - 1 of table log2(N) holds (cos 2 pi k / N, sin 2 pi k / N). Never destroyed: a
// preparation's helper may still transform while the process's exit handlers run.
TwiddleTables& Twiddles() {
  static TwiddleTables* const tables = new TwiddleTables;
  return *tables;
}
std::once_flag tablesFilled;

int Log2(int32_t n) {
  int log = 0;
  while ((1 << log) < n) ++log;
  return log;
}

struct Complex {
  double re, im;
};

// w^k = e^{+2 pi i k / N} for k = 1 .. N/4 - 1, read from the table of N.
inline Complex Twiddle(const double* table, int32_t n, int32_t k, bool eighthTable) {
  if (!eighthTable) return {table[2 * (k - 1)], table[2 * (k - 1) + 1]};
  const int32_t eighth = n / 8;
  if (k < eighth) return {table[2 * (k - 1)], table[2 * (k - 1) + 1]};
  if (k == eighth) return {kSqrtHalf, kSqrtHalf};
  const int32_t j = n / 4 - k; // w^(N/4 - j) = sin + i cos of the angle of j
  return {table[2 * (j - 1) + 1], table[2 * (j - 1)]};
}

// The twiddles of one pass of size n (8 and up), looked up once per pass.
class PassTwiddles {
public:
  explicit PassTwiddles(int32_t n) : mN(n) {
    const int log = Log2(mN);
    if (log >= kMinTableLog) mTable = Twiddles()[static_cast<size_t>(log)].data();
    mEighthTable = log >= kEighthTableLog;
  }
  Complex operator()(int32_t k) const {
    return mTable == nullptr ? Complex{kSqrtHalf, kSqrtHalf} : Twiddle(mTable, mN, k, mEighthTable);
  }

private:
  int32_t mN;
  const double* mTable = nullptr;
  bool mEighthTable = false;
};

// Butterflies first .. end - 1 of the outermost pass of a forward transform of n points (n >= 4).
void ForwardPass(double* v, int32_t n, int32_t first, int32_t end) {
  const int32_t q = n / 4;
  const PassTwiddles twiddleOf(n);
  for (int32_t k = first; k < end; ++k) {
    double* a0 = v + 2 * k;
    double* a1 = a0 + 2 * q;
    double* a2 = a1 + 2 * q;
    double* a3 = a2 + 2 * q;
    const double t0r = a0[0] - a2[0], t0i = a0[1] - a2[1];
    const double t1r = a1[0] - a3[0], t1i = a1[1] - a3[1];
    a0[0] += a2[0];
    a0[1] += a2[1];
    a1[0] += a3[0];
    a1[1] += a3[1];
    const double ur = t0r - t1i, ui = t0i + t1r; // (a0 - a2) + i (a1 - a3)
    const double wr = t0r + t1i, wi = t0i - t1r; // (a0 - a2) - i (a1 - a3)
    if (k == 0) {
      a2[0] = ur;
      a2[1] = ui;
      a3[0] = wr;
      a3[1] = wi;
    } else {
      const Complex t = twiddleOf(k);
      a2[0] = ur * t.re - ui * t.im;
      a2[1] = ur * t.im + ui * t.re;
      a3[0] = wr * t.re + wi * t.im; // times the conjugate twiddle
      a3[1] = wi * t.re - wr * t.im;
    }
  }
}

// Butterflies first .. end - 1 of the outermost pass of an inverse transform of n points (n >= 4).
void InversePass(double* v, int32_t n, int32_t first, int32_t end) {
  const int32_t q = n / 4;
  const PassTwiddles twiddleOf(n);
  for (int32_t k = first; k < end; ++k) {
    double* a0 = v + 2 * k;
    double* a1 = a0 + 2 * q;
    double* a2 = a1 + 2 * q;
    double* a3 = a2 + 2 * q;
    double t2r = a2[0], t2i = a2[1], t3r = a3[0], t3i = a3[1];
    if (k != 0) {
      const Complex t = twiddleOf(k);
      t2r = a2[0] * t.re + a2[1] * t.im; // a2 w^-k
      t2i = a2[1] * t.re - a2[0] * t.im;
      t3r = a3[0] * t.re - a3[1] * t.im; // a3 w^k
      t3i = a3[0] * t.im + a3[1] * t.re;
    }
    const double sr = t2r + t3r, si = t2i + t3i;
    const double dr = t2r - t3r, di = t2i - t3i;
    const double a0r = a0[0], a0i = a0[1], a1r = a1[0], a1i = a1[1];
    a0[0] = a0r + sr;
    a0[1] = a0i + si;
    a2[0] = a0r - sr;
    a2[1] = a0i - si;
    a1[0] = a1r + di; // a1 - i d
    a1[1] = a1i - dr;
    a3[0] = a1r - di; // a1 + i d
    a3[1] = a1i + dr;
  }
}

// Two points: their sum and difference, the same both ways.
void TwoPoints(double* v) {
  const double r = v[0] - v[2], i = v[1] - v[3];
  v[0] += v[2];
  v[1] += v[3];
  v[2] = r;
  v[3] = i;
}

void Forward(double* v, int32_t n) {
  if (n < 2) return;
  if (n >= kStopCheckSize) ThrowIfPreparationAbandoned();
  if (n == 2) {
    TwoPoints(v);
    return;
  }
  const int32_t q = n / 4;
  ForwardPass(v, n, 0, q);
  Forward(v + 4 * q, q);
  Forward(v + 6 * q, q);
  Forward(v, 2 * q);
}

void Inverse(double* v, int32_t n) {
  if (n < 2) return;
  if (n >= kStopCheckSize) ThrowIfPreparationAbandoned();
  if (n == 2) {
    TwoPoints(v);
    return;
  }
  const int32_t q = n / 4;
  Inverse(v, 2 * q);
  Inverse(v + 4 * q, q);
  Inverse(v + 6 * q, q);
  InversePass(v, n, 0, q);
}

bool IsSupportedSize(int32_t n) { return n >= kFFTMinSize && n <= kFFTMaxSize && (n & (n - 1)) == 0; }

} // namespace

void InitFFTTables() {
  std::call_once(tablesFilled, [] {
    for (int log = kMinTableLog; log <= kMaxTableLog; ++log) {
      const int32_t n = 1 << log;
      const int32_t entries = log >= kEighthTableLog ? n / 8 - 1 : n / 4 - 1;
      auto& table = Twiddles()[static_cast<size_t>(log)];
      table.resize(2 * static_cast<size_t>(entries));
      for (int32_t k = 1; k <= entries; ++k) {
        const double angle = 2.0 * 3.14159265358979323846 * k / n;
        table[2 * static_cast<size_t>(k - 1)] = std::cos(angle);
        table[2 * static_cast<size_t>(k - 1) + 1] = std::sin(angle);
      }
    }
  });
}

void ComplexFFT(double* buffer, int32_t size, int32_t inverse) {
  if (buffer == nullptr || !IsSupportedSize(size)) return;
  if (inverse != 0) Inverse(buffer, size);
  else Forward(buffer, size);
}

void ComplexFFTPass(double* buffer, int32_t size, int32_t inverse, int32_t first, int32_t end) {
  if (buffer == nullptr || !IsSupportedSize(size) || size < 4) return;
  first = std::max(first, 0);
  end = std::min(end, size / 4);
  if (inverse != 0) InversePass(buffer, size, first, end);
  else ForwardPass(buffer, size, first, end);
}

int32_t FFTBinOfPosition(int32_t position, int32_t size) {
  if (size <= 2) return size == 2 ? position : 0;
  const int32_t half = size / 2, quarter = size / 4;
  if (position < half) return 2 * FFTBinOfPosition(position, half);
  if (position < half + quarter) return (4 * FFTBinOfPosition(position - half, quarter) - 1 + size) % size;
  return (4 * FFTBinOfPosition(position - half - quarter, quarter) + 1) % size;
}

} // namespace ferrolith

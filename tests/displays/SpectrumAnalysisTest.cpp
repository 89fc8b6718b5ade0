// The spectrum analysis fed with SpectrumFrames as the audio thread queues them: the transform
// against a direct DFT, sine levels, follower coefficients and their response, refused rates
// and messages, and recovery from non-finite samples.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "RealFFT.h"
#include "SpectrumAnalyzer.h"

using namespace ferrolith;

using ferrolith::displays::RealFFT;
using ferrolith::displays::SpectrumAnalyzer;

namespace {

constexpr double kTwoPi = 6.283185307179586;

std::unique_ptr<SpectrumFrame> Frame(float rate, double frequency, double amplitude, int64_t start) {
  auto f = std::make_unique<SpectrumFrame>();
  f->controlTag = SpectrumFrame::kControlTag;
  f->sampleRate = rate;
  for (int i = 0; i < SpectrumFrame::kLength; ++i) {
    const double x = amplitude * std::sin(kTwoPi * frequency * static_cast<double>(start + i) / rate);
    f->signalA[static_cast<size_t>(i)] = static_cast<float>(x);
    f->signalB[static_cast<size_t>(i)] = static_cast<float>(0.5 * x);
  }
  return f;
}

// A new analyzer has both signals disabled and analyses nothing until one is enabled, as
// DisabledSignalsStoreTheFrameForTheNextWindow shows. This helper enables both signals and sets 5
// ms attack and 50 ms release, the times whose coefficients the follower test works out at 48 kHz.
std::unique_ptr<SpectrumAnalyzer> EnabledAnalyzer(float rate) {
  auto a = std::make_unique<SpectrumAnalyzer>(rate);
  a->SetSignalEnabled(0, true);
  a->SetSignalEnabled(1, true);
  a->SetTimes(5.f, 50.f);
  return a;
}

// The direct sum uses e^(+i2πkj/n), so the transform is expected to use that sign. Results are
// packed in n + 2 floats: bin k at [2k] and [2k+1], and the Nyquist bin at [n] and [n+1]. Each
// size seeds the generator with itself, so its input is repeatable.
TEST(RealFFT, MatchesADirectTransform) {
  for (int n : {16, 256, 8192}) {
    std::mt19937 rng(static_cast<unsigned>(n));
    std::uniform_real_distribution<float> dist(-1.f, 1.f);
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x) v = dist(rng);
    std::vector<float> data(x);
    // The input stays in x as a copy because the transform overwrites data in place. Two extra
    // floats make room for the Nyquist pair.
    data.resize(static_cast<size_t>(n + 2));
    RealFFT(data.data(), n);
    const int step = n > 1024 ? 97 : 1; // every bin of the small sizes, a spread of the large one
    for (int k = 0; k <= n / 2; k += (k == n / 2 - 1 ? 1 : step)) {
      std::complex<double> sum = 0.0;
      for (int j = 0; j < n; ++j)
        sum += static_cast<double>(x[static_cast<size_t>(j)]) * std::polar(1.0, kTwoPi * k * j / n);
      const double re = k == n / 2 ? data[static_cast<size_t>(n)] : data[static_cast<size_t>(2 * k)];
      const double im = k == n / 2 ? data[static_cast<size_t>(n + 1)] : data[static_cast<size_t>(2 * k + 1)];
      // Rounding grows with the number of terms summed, so the allowance scales with n: 3.2e-4 at
      // n = 16 and about 0.16 at n = 8192.
      const double tolerance = 2e-5 * n;
      EXPECT_NEAR(re, sum.real(), tolerance) << "n " << n << " bin " << k;
      // A real input has no imaginary part at DC or at Nyquist, so those slots must hold zero
      // rather than whatever rounding the direct sum leaves.
      EXPECT_NEAR(im, k == 0 || k == n / 2 ? 0.0 : sum.imag(), tolerance) << "n " << n << " bin " << k;
      if (k >= n / 2) break;
    }
  }
}

TEST(SpectrumAnalysis, FullScaleSineOnABinReadsZeroDecibels) {
  const struct {
    float rate;
    int bin;
    double amplitude;
  } rows[] = {{48000.f, 100, 1.0}, {44100.f, 1000, 0.5}, {96000.f, 37, 0.25}};
  for (const auto& row : rows) {
    auto a = EnabledAnalyzer(row.rate);
    // The frequency sits exactly on a bin of an 8192-point transform, for example 100 × 48000 /
    // 8192 = 585.9375 Hz. Its energy therefore stays in that bin, and ten bins away the test
    // expects under 1e-4 of the amplitude.
    const double f = row.bin * static_cast<double>(row.rate) / 8192.0;
    // The first window's abrupt start spreads; once it has decayed from the peaks, only the
    // sine's own bins remain.
    for (int i = 0; i < 300; ++i)
      ASSERT_EQ(a->AddFrame(Frame(row.rate, f, row.amplitude, 4096 * i).get(), sizeof(SpectrumFrame)), true);
    const auto k = static_cast<size_t>(row.bin);
    EXPECT_NEAR(a->Peak(0)[k], row.amplitude * 0.99763, 2e-3 * row.amplitude) << row.rate;
    // Signal B carries half of A, so both its expected level and its tolerance are halved.
    EXPECT_NEAR(a->Peak(1)[k], 0.5 * row.amplitude * 0.99763, 1e-3 * row.amplitude) << row.rate;
    EXPECT_LT(a->Peak(0)[k + 10], 1e-4 * row.amplitude);
  }
}

// Each smoothing coefficient is expected to be 10^(-1 / (t · rate / 200)), with t in seconds. At
// 48 kHz, 5 ms gives 10^(-1/1.2) ≈ 0.147 and 50 ms gives 10^(-1/12) ≈ 0.825. The peak follower has
// no attack and a fixed 200 ms release, 10^(-1/48) ≈ 0.953, whatever SetTimes is given.
TEST(SpectrumAnalysis, FollowerCoefficientsComeFromTheFrameRate) {
  const struct {
    float rate, attackMs, releaseMs;
  } rows[] = {{48000.f, 5.f, 50.f}, {44100.f, 1.f, 80.f}, {192000.f, 5.f, 50.f}};
  for (const auto& row : rows) {
    SpectrumAnalyzer a(row.rate);
    a.SetTimes(row.attackMs, row.releaseMs);
    const double e = row.rate / 200.0;
    EXPECT_NEAR(a.SmoothingFollower().attack, std::pow(10.0, -1.0 / (row.attackMs / 1000.0 * e)), 1e-5);
    EXPECT_NEAR(a.SmoothingFollower().release, std::pow(10.0, -1.0 / (row.releaseMs / 1000.0 * e)), 1e-5);
    EXPECT_EQ(a.PeakFollower().attack, 0.f);
    EXPECT_NEAR(a.PeakFollower().release, std::pow(10.0, -1.0 / (0.2 * e)), 1e-5);
  }
  SpectrumAnalyzer a(48000.f);
  a.SetTimes(5.f, 50.f);
  EXPECT_NEAR(a.SmoothingFollower().attack, 0.147, 1e-3);
  EXPECT_NEAR(a.SmoothingFollower().release, 0.825, 1e-3);
  EXPECT_NEAR(a.PeakFollower().release, 0.953, 1e-3);
}

TEST(SpectrumAnalysis, RisingBinsAttackAndFallingBinsRelease) {
  auto a = EnabledAnalyzer(48000.f);
  const double f = 100 * 48000.0 / 8192.0;
  // One full-scale frame arrives against the initial silence. The peak follower, having no attack,
  // takes that window's magnitude m1 outright. The smoother, starting from zero, reaches only (1 −
  // attack) · m1, about 0.853 · m1 at 48 kHz.
  a->AddFrame(Frame(48000.f, f, 1.0, 0).get(), sizeof(SpectrumFrame));
  const float att = a->SmoothingFollower().attack, rel = a->SmoothingFollower().release;
  const float peakRel = a->PeakFollower().release;
  const float m1 = a->Peak(0)[100];
  EXPECT_NEAR(a->Smoothed(0)[100], m1 * (1.f - att), 1e-6);
  // Silence: the window still holds the sine's frame, then nothing.
  auto silence = Frame(48000.f, f, 0.0, 0);
  a->AddFrame(silence.get(), sizeof(SpectrumFrame));
  const float s1 = a->Smoothed(0)[100], p1 = a->Peak(0)[100];
  // After the first silent frame the window is still half sine. Only the second silent frame gives
  // a window of zeros, where each follower just multiplies its value by its own release
  // coefficient.
  a->AddFrame(silence.get(), sizeof(SpectrumFrame));
  EXPECT_NEAR(a->Smoothed(0)[100], s1 * rel, 1e-6);
  EXPECT_NEAR(a->Peak(0)[100], p1 * peakRel, 1e-6);
}

TEST(SpectrumAnalysis, FramesWithoutAUsableRateAreKeptButNotAnalysed) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Every refused rate makes AddFrame return false and leaves the analyzer's rate and coefficients
  // as they were. Bin 171 (171 × 48000 / 8192 ≈ 1002 Hz, next to the 1 kHz sine) stays silent.
  for (float rate : {-1.f, 0.f, -48000.f, nan, inf}) {
    auto a = EnabledAnalyzer(48000.f);
    const float attack = a->SmoothingFollower().attack, release = a->PeakFollower().release;
    auto f = Frame(48000.f, 1000.0, 1.0, 0);
    f->sampleRate = rate;
    EXPECT_FALSE(a->AddFrame(f.get(), sizeof(SpectrumFrame))) << rate;
    EXPECT_EQ(a->SampleRate(), 48000.f);
    EXPECT_EQ(a->SmoothingFollower().attack, attack);
    EXPECT_EQ(a->PeakFollower().release, release);
    EXPECT_EQ(a->Peak(0)[171], 0.f);
    // The kept frame is the first half of the next window.
    EXPECT_TRUE(a->AddFrame(Frame(48000.f, 0.0, 0.0, 0).get(), sizeof(SpectrumFrame)));
    EXPECT_GT(a->Peak(0)[171], 0.1f) << rate;
  }
}

TEST(SpectrumAnalysis, ShortOrMissingDataIsIgnored) {
  auto a = EnabledAnalyzer(48000.f);
  auto sine = Frame(48000.f, 1000.0, 1.0, 0);
  for (int size : {0, 52, static_cast<int>(sizeof(SpectrumFrame)) - 1}) EXPECT_FALSE(a->AddFrame(sine.get(), size));
  EXPECT_FALSE(a->AddFrame(nullptr, sizeof(SpectrumFrame)));
  // Nothing was stored: a silent frame next pairs with the initial silence.
  a->AddFrame(Frame(48000.f, 0.0, 0.0, 0).get(), sizeof(SpectrumFrame));
  // Had a refused frame been stored, bin 171 would read above 0.1 as in the test before; instead
  // it stays exactly 0.
  EXPECT_EQ(a->Peak(0)[171], 0.f);
}

TEST(SpectrumAnalysis, DisabledSignalsStoreTheFrameForTheNextWindow) {
  SpectrumAnalyzer a(48000.f);
  // With both signals disabled AddFrame reports false, yet the frame is kept. Enabling A and
  // sending silence then analyses a window whose first half is that sine, while disabled B stays
  // at zero.
  EXPECT_FALSE(a.AddFrame(Frame(48000.f, 1000.0, 1.0, 0).get(), sizeof(SpectrumFrame)));
  EXPECT_EQ(a.Peak(0)[171], 0.f);
  a.SetSignalEnabled(0, true);
  EXPECT_TRUE(a.AddFrame(Frame(48000.f, 0.0, 0.0, 0).get(), sizeof(SpectrumFrame)));
  EXPECT_GT(a.Peak(0)[171], 0.1f);
  EXPECT_EQ(a.Peak(1)[171], 0.f); // signal B stays disabled
}

// While the spectrum is not shown its frames are only kept. When it shows again, the newest
// window is analysed at once and both spectra are its magnitudes, whatever they were before.
TEST(SpectrumAnalysis, KeptFramesAreAnalysedOnRequestFromTheNewestWindow) {
  auto kept = EnabledAnalyzer(48000.f);
  // Four 1 kHz frames give the followers a state that the later analysis must wipe out.
  for (int i = 0; i < 4; ++i) kept->AddFrame(Frame(48000.f, 1000.0, 1.0, 4096 * i).get(), sizeof(SpectrumFrame));
  const SpectrumAnalyzer::Bins before = kept->Smoothed(0);
  EXPECT_FALSE(kept->AnalyseKept()) << "nothing kept yet";
  const auto older = Frame(48000.f, 3000.0, 0.25, 0), newer = Frame(48000.f, 3000.0, 0.25, 4096);
  // KeepFrame refuses a short size just as AddFrame does.
  EXPECT_FALSE(kept->KeepFrame(older.get(), sizeof(SpectrumFrame) - 1));
  // Older is kept twice and newer last. The test expects the analysed window to be older followed
  // by newer, the same pair that instant receives below.
  for (const SpectrumFrame* f : {older.get(), older.get(), newer.get()})
    EXPECT_TRUE(kept->KeepFrame(f, sizeof(SpectrumFrame)));
  EXPECT_TRUE(kept->Smoothed(0) == before) << "kept frames are not analysed";
  ASSERT_TRUE(kept->AnalyseKept());
  EXPECT_FALSE(kept->AnalyseKept()) << "each kept window is analysed once";

  // Followers without attack or release take every window's magnitudes.
  auto instant = EnabledAnalyzer(48000.f);
  instant->SetTimes(0.f, 0.f);
  // The first call pairs older with the initial silence. The second gives the window older +
  // newer, whose magnitudes the zero-time followers then hold.
  instant->AddFrame(older.get(), sizeof(SpectrumFrame));
  instant->AddFrame(newer.get(), sizeof(SpectrumFrame));
  for (int s = 0; s < SpectrumAnalyzer::kNumSignals; ++s) {
    EXPECT_TRUE(kept->Smoothed(s) == instant->Smoothed(s)) << "signal " << s;
    // Kept's peak is compared with instant's smoothed spectrum, because that one is the bare
    // magnitudes of the newest window.
    EXPECT_TRUE(kept->Peak(s) == instant->Smoothed(s)) << "signal " << s;
  }
  EXPECT_LT(kept->Smoothed(0)[171], 1e-3f) << "the 1 kHz sine from before is gone";

  // From there the followers run as usual: silence releases the 3 kHz bin.
  const float peak = kept->Smoothed(0)[512];
  kept->AddFrame(Frame(48000.f, 0.0, 0.0, 0).get(), sizeof(SpectrumFrame));
  EXPECT_LT(kept->Smoothed(0)[512], peak);
  EXPECT_GT(kept->Smoothed(0)[512], 0.f);
}

// Each bad value sits in one sample of A and in the first sample of B. The frame is sent twice so
// that it fills both halves of a window. 3e38f is finite but close to the float maximum, so sums
// in the transform can overflow.
TEST(SpectrumAnalysis, NonFiniteSamplesNeverLeaveABinStuck) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf, -inf, 3e38f}) {
    auto a = EnabledAnalyzer(48000.f);
    auto f = Frame(48000.f, 1000.0, 0.5, 0);
    f->signalA[2000] = bad;
    f->signalB[0] = bad;
    a->AddFrame(f.get(), sizeof(SpectrumFrame));
    a->AddFrame(f.get(), sizeof(SpectrumFrame));
    for (int k = 0; k < SpectrumAnalyzer::kNumBins; ++k) {
      ASSERT_TRUE(std::isfinite(a->Smoothed(0)[static_cast<size_t>(k)])) << bad << " bin " << k;
      ASSERT_TRUE(std::isfinite(a->Peak(1)[static_cast<size_t>(k)])) << bad << " bin " << k;
    }
    // Silence afterwards lets every bin fall towards zero.
    auto silence = Frame(48000.f, 0.0, 0.0, 0);
    // Over 200 silent windows the smoother's 0.825 release leaves 0.825^200 ≈ 2e-17 of its start.
    // The peak's 0.953 release leaves about 6.6e-5. A finite level of ordinary size therefore
    // falls far below these bounds.
    for (int i = 0; i < 200; ++i) a->AddFrame(silence.get(), sizeof(SpectrumFrame));
    EXPECT_LT(a->Smoothed(0)[500], 1e-6f) << bad;
    EXPECT_LT(a->Peak(1)[500], 1e-3f) << bad;
  }
}

} // namespace

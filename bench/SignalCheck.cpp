// ferrolith_signal_check FILE [--from SECONDS] [--tone HZ]: what a render delivers beyond its
// level. Prints, over all channels from SECONDS on, the sample peak (dBFS) and the true peak
// twice: as libebur128's BS.1770 meter reads it (4x oversampling, as delivery checks measure; it
// reads some high sines a few tenths of a dB high, a -1 dBFS sine at 10 kHz as -0.63 dBTP, and
// misses part of the overshoot of sharp attacks), and at 64 points between every two samples near
// the peak, interpolated by a Kaiser-windowed sinc of 96 taps (within a thousandth of a dB up to
// 0.45 of the rate). With --tone, the left channel is taken as a sine of HZ that was clipped: at a
// base rate where its harmonics all lie above half the rate, every other component is aliasing
// (or the resampler's error). It prints the strongest of them and all of them together, relative
// to the fundamental (dBc).
//
// The spectrum: the largest power-of-two stretch from SECONDS on (at most 2^18 samples), a 7-term
// Blackman-Harris window (side lobes under -180 dB, main lobe 8 bins either side), each
// component's power summed over its main lobe so that where it falls between bins does not count.

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ComplexFFT.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kMaxSpectrum = 1 << 18;
constexpr int kLobe = 10;        // bins either side of a component's peak counted as the component
constexpr double kLowestHz = 10; // below it: DC, which is no alias of a tone
constexpr int kPhases = 64;      // points between two samples for the interpolated true peak
constexpr int kHalfTaps = 48;    // sinc taps either side of the point
constexpr double kKaiserBeta = 10.0;

struct Audio {
  std::vector<double> samples; // interleaved
  int channels = 0;
  double rate = 0;
  int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

bool Read(const char* path, Audio& audio) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path, SFM_READ, &info), sf_close);
  if (!file || info.channels < 1) return false;
  audio.channels = info.channels;
  audio.rate = info.samplerate;
  audio.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  return sf_readf_double(file.get(), audio.samples.data(), info.frames) == info.frames;
}

double Db(double ratio) { return ratio > 0 ? 20.0 * std::log10(ratio) : -HUGE_VAL; }

// kPhases rows of 2 kHalfTaps weights: row p interpolates at p / kPhases after sample 0 from
// samples -kHalfTaps + 1 .. kHalfTaps.
std::vector<double> SincTable() {
  std::vector<double> table(static_cast<size_t>(kPhases * 2 * kHalfTaps));
  const double norm = std::cyl_bessel_i(0.0, kKaiserBeta);
  for (int p = 0; p < kPhases; ++p) {
    for (int k = -kHalfTaps + 1; k <= kHalfTaps; ++k) {
      const double t = static_cast<double>(p) / kPhases - k;
      const double r = t / kHalfTaps;
      const double window = std::abs(r) < 1 ? std::cyl_bessel_i(0.0, kKaiserBeta * std::sqrt(1 - r * r)) / norm : 0;
      const double sinc = t == 0 ? 1 : std::sin(kPi * t) / (kPi * t);
      table[static_cast<size_t>(p * 2 * kHalfTaps + k + kHalfTaps - 1)] = sinc * window;
    }
  }
  return table;
}

// The largest interpolated magnitude between samples from `from` on, looked for only where a
// neighbouring sample is within 12 dB of the sample peak: an overshoot of more than 12 dB does
// not occur in programme material.
double InterpolatedPeak(const Audio& audio, int64_t from, double samplePeak) {
  const std::vector<double> table = SincTable();
  const int64_t frames = audio.frames();
  auto at = [&](int64_t n, int c) {
    return n < 0 || n >= frames ? 0.0 : audio.samples[static_cast<size_t>(n * audio.channels + c)];
  };
  double peak = samplePeak;
  for (int c = 0; c < audio.channels; ++c) {
    for (int64_t n = from; n + 1 < frames; ++n) {
      if (std::max(std::abs(at(n, c)), std::abs(at(n + 1, c))) < samplePeak / 4) continue;
      for (int p = 1; p < kPhases; ++p) {
        const double* w = table.data() + static_cast<size_t>(p * 2 * kHalfTaps);
        double y = 0;
        for (int k = -kHalfTaps + 1; k <= kHalfTaps; ++k) y += at(n + k, c) * w[k + kHalfTaps - 1];
        peak = std::max(peak, std::abs(y));
      }
    }
  }
  return peak;
}

void PrintPeaks(const Audio& audio, int64_t from) {
  double samplePeak = 0;
  for (size_t i = static_cast<size_t>(from * audio.channels); i < audio.samples.size(); ++i)
    samplePeak = std::max(samplePeak, std::abs(audio.samples[i]));
  std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(ebur128_init(static_cast<unsigned>(audio.channels),
                                                                              static_cast<unsigned long>(audio.rate),
                                                                              EBUR128_MODE_TRUE_PEAK),
                                                                 [](ebur128_state* p) { ebur128_destroy(&p); });
  ebur128_add_frames_double(meter.get(), audio.samples.data() + from * audio.channels,
                            static_cast<size_t>(audio.frames() - from));
  double truePeak = 0;
  for (unsigned c = 0; c < static_cast<unsigned>(audio.channels); ++c) {
    double channelPeak = 0;
    ebur128_true_peak(meter.get(), c, &channelPeak);
    truePeak = std::max(truePeak, channelPeak);
  }
  std::printf("sample peak %.2f dBFS\ntrue peak %.2f dBTP (libebur128)\ntrue peak %.2f dBTP (64x sinc)\n",
              Db(samplePeak), Db(truePeak), Db(InterpolatedPeak(audio, from, samplePeak)));
}

double BlackmanHarris7(int32_t i, int32_t n) {
  static constexpr double a[] = {0.27105140069342, -0.43329793923448, 0.21812299954311, -0.06592544638803,
                                 0.01081174209837, -0.00077658482522, 0.00001388721735};
  double w = 0;
  for (int k = 0; k < 7; ++k) w += a[k] * std::cos(2.0 * kPi * k * i / n);
  return w;
}

// Power in each bin 0 .. n/2 of the left channel's windowed stretch.
std::vector<double> PowerSpectrum(const Audio& audio, int64_t from, int32_t n) {
  std::vector<double> buffer(2 * static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    buffer[2 * static_cast<size_t>(i)] =
        audio.samples[static_cast<size_t>((from + i) * audio.channels)] * BlackmanHarris7(i, n);
  ferrolith::InitFFTTables();
  ferrolith::ComplexFFT(buffer.data(), n, 0);
  std::vector<double> power(static_cast<size_t>(n / 2 + 1));
  for (int32_t p = 0; p < n; ++p) {
    const int32_t bin = ferrolith::FFTBinOfPosition(p, n);
    if (bin > n / 2) continue;
    const double re = buffer[2 * static_cast<size_t>(p)];
    const double im = buffer[2 * static_cast<size_t>(p) + 1];
    power[static_cast<size_t>(bin)] = re * re + im * im;
  }
  return power;
}

double LobePower(const std::vector<double>& power, int32_t peak) {
  const auto last = static_cast<int32_t>(power.size()) - 1;
  double sum = 0;
  for (int32_t b = std::max(0, peak - kLobe); b <= std::min(last, peak + kLobe); ++b)
    sum += power[static_cast<size_t>(b)];
  return sum;
}

bool PrintAliasing(const Audio& audio, int64_t from, double toneHz) {
  int32_t n = 1;
  while (n < kMaxSpectrum && 2 * static_cast<int64_t>(n) <= audio.frames() - from) n *= 2;
  if (n < 4096) return false;
  const std::vector<double> power = PowerSpectrum(audio, from, n);
  const double binHz = audio.rate / n;
  const auto last = static_cast<int32_t>(power.size()) - 1;

  // The fundamental: the largest bin near the tone's frequency.
  const auto expected = static_cast<int32_t>(std::lround(toneHz / binHz));
  int32_t tone = std::clamp(expected, 0, last);
  for (int32_t b = std::max(0, expected - kLobe); b <= std::min(last, expected + kLobe); ++b)
    if (power[static_cast<size_t>(b)] > power[static_cast<size_t>(tone)]) tone = b;
  const double tonePower = LobePower(power, tone);

  // Everything else above DC: the strongest component and the sum.
  const auto lowest = static_cast<int32_t>(std::ceil(kLowestHz / binHz)) + kLobe;
  int32_t strongest = -1;
  double restPower = 0;
  for (int32_t b = lowest; b <= last; ++b) {
    if (std::abs(b - tone) <= 2 * kLobe) continue;
    restPower += power[static_cast<size_t>(b)];
    if (strongest < 0 || power[static_cast<size_t>(b)] > power[static_cast<size_t>(strongest)]) strongest = b;
  }
  std::printf("tone %.1f Hz\n", tone * binHz);
  if (strongest >= 0) {
    const double aliasDbc = 10.0 * std::log10(LobePower(power, strongest) / tonePower);
    std::printf("strongest alias %.1f dBc at %.1f Hz\n", aliasDbc, strongest * binHz);
  }
  std::printf("all aliases %.1f dBc\n", 10.0 * std::log10(restPower / tonePower));
  return true;
}

} // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  double fromSeconds = 0;
  double toneHz = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--from" || arg == "--tone") && i + 1 < argc) {
      (arg == "--from" ? fromSeconds : toneHz) = std::atof(argv[++i]);
    } else if (!path && arg[0] != '-') {
      path = argv[i];
    } else {
      path = nullptr;
      break;
    }
  }
  if (!path) {
    std::fprintf(stderr, "usage: ferrolith_signal_check FILE [--from SECONDS] [--tone HZ]\n");
    return 2;
  }
  Audio audio;
  if (!Read(path, audio)) {
    std::fprintf(stderr, "ferrolith_signal_check: cannot read %s\n", path);
    return 1;
  }
  const auto from = std::clamp<int64_t>(std::llround(fromSeconds * audio.rate), 0, audio.frames());
  PrintPeaks(audio, from);
  if (toneHz > 0 && !PrintAliasing(audio, from, toneHz)) {
    std::fprintf(stderr, "ferrolith_signal_check: too short for a spectrum after %.2f s\n", fromSeconds);
    return 1;
  }
  return 0;
}

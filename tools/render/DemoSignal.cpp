/*
 * Synthesizes the demo loop one frame at a time from its time t: a kick on even beats, a snare on
 * odd beats, a hi-hat every half beat and a bass note that changes each beat. Both channels are
 * then scaled by one factor so that the largest absolute sample becomes 1. Noise comes from a
 * fixed-seed generator drawn twice per frame, so the samples depend only on the arguments. The two
 * channels share the kick and bass but get separate noise and different snare and hi-hat weights.
 */
#include "DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace ferrolith::render {

namespace {

constexpr double kBeatSeconds = 0.5; // 120 beats per minute
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A kick: a sine falling from 150 Hz to 50 Hz under a fast decay.
double Kick(double t) {
  // The phase is the integral of the frequency 50 + 100 * exp(-t / 0.03), so the kick starts at
  // 150 Hz and settles toward 50 Hz.
  const double phase = kTwoPi * (50.0 * t + 100.0 * 0.03 * (1.0 - std::exp(-t / 0.03)));
  return std::exp(-t / 0.12) * std::sin(phase);
}

// A snare: a short tone body plus decaying noise.
double Snare(double t, double noise) {
  return 0.5 * std::exp(-t / 0.05) * std::sin(kTwoPi * 190.0 * t) + 0.7 * std::exp(-t / 0.09) * noise;
}

double HiHat(double t, double noise) { return 0.25 * std::exp(-t / 0.02) * noise; }

} // namespace

std::vector<std::vector<double>> MakeDemoSignal(double sampleRate, double seconds) {
  const auto frames = static_cast<size_t>(std::max(0.0, seconds * sampleRate));
  std::vector<std::vector<double>> signal(2, std::vector<double>(frames));
  std::minstd_rand noiseSource(20260101);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  constexpr double kBassNotes[] = {55.0, 55.0, 65.41, 49.0}; // A1 A1 C2 G1, one per beat
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    // For example, t = 1.3 s is beat 2 with inBeat = 0.3 s, so the kick plays and the bass uses
    // kBassNotes[2].
    const auto beat = static_cast<long>(t / kBeatSeconds);
    const double inBeat = t - static_cast<double>(beat) * kBeatSeconds;
    const double inEighth = std::fmod(t, kBeatSeconds / 2.0);
    // Two values are drawn every frame, even when no snare sounds, so the noise at a frame depends
    // only on that frame's index.
    const double noiseL = uniform(noiseSource), noiseR = uniform(noiseSource);
    const double kick = beat % 2 == 0 ? Kick(inBeat) : 0.0;
    const double snareL = beat % 2 == 1 ? Snare(inBeat, noiseL) : 0.0;
    const double snareR = beat % 2 == 1 ? Snare(inBeat, noiseR) : 0.0;
    // The bass restarts its envelope at each beat, rising from 0 with a 10 ms time constant, and
    // cycles through the four notes.
    const double bass = 0.35 * std::sin(kTwoPi * kBassNotes[beat % 4] * t) * (1.0 - std::exp(-inBeat / 0.01));
    signal[0][i] = kick + 0.9 * snareL + HiHat(inEighth, noiseL) + bass;
    signal[1][i] = kick + snareR + 0.6 * HiHat(inEighth, noiseR) + bass;
  }
  double peak = 0.0;
  for (const auto& channel : signal)
    for (const double v : channel) peak = std::max(peak, std::fabs(v));
  // An all-zero or empty signal is left unscaled, which also avoids dividing by zero.
  if (peak > 0.0)
    for (auto& channel : signal)
      for (double& v : channel) v /= peak;
  return signal;
}

} // namespace ferrolith::render

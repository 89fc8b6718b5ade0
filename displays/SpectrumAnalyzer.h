#pragma once
// The spectrum analyser's numbers: each SpectrumFrame of 4096 samples of two signals becomes,
// with the previous frame, an 8192-sample window (a hop of half the window), whose bin
// magnitudes update a smoothed spectrum (attack and release followers) and a peak spectrum
// (instant attack, slow release) per signal. Fixed-size members: a frame allocates nothing.
// Main thread only.

#include <array>

#include "DisplayRecords.h"

namespace ferrolith::displays {

class SpectrumAnalyzer {
public:
  static constexpr int kNumSignals = 2;
  static constexpr int kNumBins = SpectrumFrame::kLength;
  static constexpr int kWindowLength = 2 * kNumBins;
  // Factor on every bin magnitude: a full-scale sine on a bin reads about 1 (0 dB).
  static constexpr float kMagnitudeGain = 1.9952623f;

  using Bins = std::array<float, kNumBins>;

  explicit SpectrumAnalyzer(float sampleRate);

  // Takes one record (at least a whole SpectrumFrame; shorter data is ignored) and analyses the
  // enabled signals. Returns whether anything was analysed. A frame without a usable rate (not
  // finite, or 0 and below, as the -1 of a rate not yet known) is kept as the first half of the
  // next window but not analysed.
  bool AddFrame(const void* data, int dataSize);
  // Takes one record as AddFrame does, but only keeps it as the newest half of the next window:
  // nothing is analysed while nobody sees the spectrum. Returns whether the record was taken.
  bool KeepFrame(const void* data, int dataSize);
  // Analyses the window of the two newest frames kept since the last analysis, if any, with the
  // followers starting again at its magnitudes: the spectrum of the signal as it is now, not
  // the decay of one from before the frames were only kept. Returns whether anything was
  // analysed.
  bool AnalyseKept();
  // Follower times in ms; recomputes the coefficients from the stored rate.
  void SetTimes(float attackMs, float releaseMs);
  void SetSignalEnabled(int signal, bool enabled) { mEnabled[static_cast<size_t>(signal)] = enabled; }
  bool IsSignalEnabled(int signal) const { return mEnabled[static_cast<size_t>(signal)]; }

  float SampleRate() const { return mSampleRate; }
  const Bins& Smoothed(int signal) const { return mSmoothed[static_cast<size_t>(signal)]; }
  const Bins& Peak(int signal) const { return mPeak[static_cast<size_t>(signal)]; }

  struct Follower {
    float attack = 0.f;
    float release = 0.f;
    bool started = false; // a bin rose since construction; until then falling bins stand still
    void Update(float& value, float magnitude);
  };
  const Follower& SmoothingFollower() const { return mSmoothing; }
  const Follower& PeakFollower() const { return mPeakFollower; }

private:
  // The previous frame becomes the first half of the window, the record the newest frame.
  bool Store(const void* data, int dataSize);
  // Windows, transforms and follows (or, restarting, takes) the magnitudes of the enabled signals.
  bool Analyse(bool restart);
  void ComputeCoefficients();
  const std::array<float, kNumBins>& Signal(const SpectrumFrame& frame, size_t signal) const {
    return signal == 0 ? frame.signalA : frame.signalB;
  }

  SpectrumFrame mReceived;
  std::array<float, kWindowLength> mWindow{};
  std::array<std::array<float, kWindowLength + 2>, kNumSignals> mBuffer{};
  std::array<Bins, kNumSignals> mSmoothed{};
  std::array<Bins, kNumSignals> mPeak{};
  float mSampleRate;
  float mAttackMs = 1.f;
  float mReleaseMs = 80.f;
  Follower mSmoothing;
  Follower mPeakFollower;
  std::array<bool, kNumSignals> mEnabled{};
  bool mKeptUnanalysed = false;
};

} // namespace ferrolith::displays

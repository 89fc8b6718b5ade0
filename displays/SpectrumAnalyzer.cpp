#include "SpectrumAnalyzer.h"

#include <cmath>
#include <cstring>

#include "RealFFT.h"

namespace ferrolith::displays {

namespace {

// A sample that is not finite would spread over every bin of the window; it counts as 0.
float Finite(float x) { return std::isfinite(x) ? x : 0.f; }

// The coefficient of a follower that takes `frames` frames for 20 dB; none (0) for no time.
float Coefficient(float frames) { return frames > 0.f && std::isfinite(frames) ? std::pow(10.f, -1.f / frames) : 0.f; }

} // namespace

void SpectrumAnalyzer::Follower::Update(float& value, float magnitude) {
  if (magnitude > value) {
    value = magnitude + (value - magnitude) * attack;
    started = true;
  } else if (started) {
    value = magnitude + (value - magnitude) * release;
  }
  if (!std::isfinite(value)) value = 0.f;
}

SpectrumAnalyzer::SpectrumAnalyzer(float sampleRate) : mSampleRate(sampleRate) {
  constexpr float kStep = 0.00076708407f; // 2 pi / 8191
  float sum = 0.f;
  for (int i = 0; i < kWindowLength; ++i) {
    const float t = static_cast<float>(i) * kStep;
    const float w = 0.27122036f - 0.43344462f * std::cos(t) + 0.21800412f * std::cos(2.f * t) -
                    0.06578534f * std::cos(3.f * t) + 0.010761867f * std::cos(4.f * t) -
                    0.00077001273f * std::cos(5.f * t) + 0.000013680883f * std::cos(6.f * t);
    mWindow[static_cast<size_t>(i)] = w;
    sum += w;
  }
  // The window sums to 1: a sine of amplitude a gives a bin magnitude of a/2.
  const float scale = 1.f / sum;
  for (float& w : mWindow) w *= scale;
  ComputeCoefficients();
}

void SpectrumAnalyzer::SetTimes(float attackMs, float releaseMs) {
  mAttackMs = attackMs;
  mReleaseMs = releaseMs;
  ComputeCoefficients();
}

void SpectrumAnalyzer::ComputeCoefficients() {
  // Only a real rate gives coefficients; otherwise the previous ones stay.
  if (!(mSampleRate > 0.f) || !std::isfinite(mSampleRate)) return;
  const float framesPerSecond = mSampleRate * 0.02f * 0.25f;
  mSmoothing.attack = Coefficient(mAttackMs / 1000.f * framesPerSecond);
  mSmoothing.release = Coefficient(mReleaseMs / 1000.f * framesPerSecond);
  mPeakFollower.attack = 0.f; // a rising bin takes its magnitude at once
  mPeakFollower.release = Coefficient(0.2f * framesPerSecond);
}

bool SpectrumAnalyzer::AddFrame(const void* data, int dataSize) {
  if (!Store(data, dataSize)) return false;
  mKeptUnanalysed = false;
  return Analyse(false);
}

bool SpectrumAnalyzer::KeepFrame(const void* data, int dataSize) {
  if (!Store(data, dataSize)) return false;
  mKeptUnanalysed = true;
  return true;
}

bool SpectrumAnalyzer::AnalyseKept() {
  if (!mKeptUnanalysed) return false;
  mKeptUnanalysed = false;
  return Analyse(true);
}

bool SpectrumAnalyzer::Store(const void* data, int dataSize) {
  // A short message carries no frame; analysing the stored one again would count it twice.
  if (!data || dataSize < static_cast<int>(sizeof(SpectrumFrame))) return false;
  // Every signal, so that one enabled later starts from the right window.
  for (size_t s = 0; s < kNumSignals; ++s) {
    const auto& previous = Signal(mReceived, s);
    for (size_t i = 0; i < static_cast<size_t>(kNumBins); ++i) mBuffer[s][i] = Finite(previous[i]);
  }
  std::memcpy(&mReceived, data, sizeof(SpectrumFrame));
  return true;
}

bool SpectrumAnalyzer::Analyse(bool restart) {
  const float rate = mReceived.sampleRate;
  if (!(rate > 0.f) || !std::isfinite(rate)) return false;
  if (rate != mSampleRate) {
    mSampleRate = rate;
    ComputeCoefficients();
  }
  bool analysed = false;
  for (size_t s = 0; s < kNumSignals; ++s) {
    if (!mEnabled[s]) continue;
    auto& buffer = mBuffer[s];
    const auto& current = Signal(mReceived, s);
    for (size_t i = 0; i < static_cast<size_t>(kNumBins); ++i) buffer[kNumBins + i] = Finite(current[i]);
    for (size_t i = 0; i < static_cast<size_t>(kWindowLength); ++i) buffer[i] *= mWindow[i];
    buffer[kWindowLength] = buffer[kWindowLength + 1] = 0.f;
    RealFFT(buffer.data(), kWindowLength);
    for (size_t k = 0; k < static_cast<size_t>(kNumBins); ++k) {
      const float re = buffer[2 * k], im = buffer[2 * k + 1];
      float m = std::fabs(std::sqrt(re * re + im * im) * kMagnitudeGain);
      if (!std::isfinite(m)) m = 0.f;
      if (restart) {
        mSmoothed[s][k] = mPeak[s][k] = m;
      } else {
        mSmoothing.Update(mSmoothed[s][k], m);
        mPeakFollower.Update(mPeak[s][k], m);
      }
    }
    analysed = true;
  }
  // Values taken from a measurement fall with the release from here on.
  if (restart && analysed) mSmoothing.started = mPeakFollower.started = true;
  return analysed;
}

} // namespace ferrolith::displays

/*
 * StereoBuffers owns one vector per channel and one array of pointers into them, which In and Out
 * both return, so a single instance is read and written through the same storage. KeepingSink
 * appends a copy of each spectrum frame and peak record pushed to it. RepeatingOversampler
 * reserves its buffers in Setup and sizes them in SelectFactor, so SelectFactor has to follow
 * Setup; UpSample fills UpOutput, the caller writes the processed samples into DownInput, and
 * DownSample fills DownOutput from them.
 */
#pragma once
// Helpers for driving the processing engine in tests: stereo buffers, a record sink that keeps
// what it is given, and a simple oversampler (sample repetition up, decimation down).

#include <vector>

#include "ProcessingEngine.h"

using namespace ferrolith;

struct StereoBuffers {
  explicit StereoBuffers(int frames, int channels = 2)
      : data(static_cast<std::size_t>(channels), std::vector<double>(static_cast<std::size_t>(frames))) {
    // The pointers are taken once, after every channel vector exists; resizing a channel later
    // would leave them dangling.
    for (auto& d : data) pointers.push_back(d.data());
  }
  double* const* Out() { return pointers.data(); }
  const double* const* In() const { return pointers.data(); }
  std::vector<std::vector<double>> data;
  std::vector<double*> pointers;
};

class KeepingSink : public IRecordSink {
public:
  void PushSpectrumFrame(const SpectrumFrame& frame) override { spectrum.push_back(frame); }
  void PushPeakHistoryRecord(const PeakHistoryRecord& record) override { peaks.push_back(record); }
  std::vector<SpectrumFrame> spectrum;
  std::vector<PeakHistoryRecord> peaks;
};

class RepeatingOversampler : public IOversampler {
public:
  explicit RepeatingOversampler(int32_t latency) : mLatency(latency) {}
  // The last three parameters are ignored.
  void Setup(int32_t maxFactor, int32_t maxBlock, int32_t, int32_t, double) override {
    mMaxFactor = maxFactor;
    mMaxBlock = maxBlock;
    // Room for every factor, so that selecting one allocates nothing.
    for (int c = 0; c < 2; ++c) {
      // maxFactor·maxBlock covers the largest up-sampled block, for example 8·512 = 4096 doubles.
      mUp[c].reserve(static_cast<std::size_t>(maxFactor * maxBlock));
      mDown[c].reserve(static_cast<std::size_t>(maxFactor * maxBlock));
      mBase[c].reserve(static_cast<std::size_t>(maxBlock));
    }
  }
  void SelectFactor(int32_t factor) override {
    mFactor = factor;
    for (int c = 0; c < 2; ++c) {
      // assign fills with zeros; its size stays within the reserve from Setup as long as factor
      // does not exceed maxFactor.
      mUp[c].assign(static_cast<std::size_t>(factor * mMaxBlock), 0.0);
      mDown[c].assign(static_cast<std::size_t>(factor * mMaxBlock), 0.0);
      mBase[c].assign(static_cast<std::size_t>(mMaxBlock), 0.0);
    }
  }
  int32_t CurrentFactor() const override { return mFactor; }
  int32_t MaxFactor() const override { return mMaxFactor; }
  // Latency is reported only when the factor is above 1.
  int32_t RoundTripLatency() const override { return mFactor > 1 ? mLatency : 0; }
  int32_t UpSample(int32_t c, const double* block, int32_t frames) override {
    // Index i / mFactor repeats each input sample mFactor times: with factor 2, frames a, b become
    // a, a, b, b; frames must not exceed the block size given to Setup.
    for (int32_t i = 0; i < frames * mFactor; ++i) mUp[c][static_cast<std::size_t>(i)] = block[i / mFactor];
    return frames * mFactor;
  }
  const double* UpOutput(int32_t c) const override { return mUp[c].data(); }
  double* DownInput(int32_t c) override { return mDown[c].data(); }
  int32_t DownSample(int32_t c, int32_t count) override {
    // Keeps every mFactor-th sample starting at 0: count 8 at factor 4 keeps indices 0 and 4, and
    // any remainder of count is dropped.
    for (int32_t i = 0; i < count / mFactor; ++i) {
      mBase[c][static_cast<std::size_t>(i)] = mDown[c][static_cast<std::size_t>(i * mFactor)];
    }
    return count / mFactor;
  }
  const double* DownOutput(int32_t c) const override { return mBase[c].data(); }

private:
  int32_t mLatency;
  int32_t mFactor = 1;
  // Holds until Setup replaces it.
  int32_t mMaxFactor = 256;
  int32_t mMaxBlock = 0;
  std::vector<double> mUp[2], mDown[2], mBase[2];
};

#pragma once
// Helpers for driving the processing engine in tests: stereo buffers, a record sink that keeps
// what it is given, and a simple oversampler (sample repetition up, decimation down).

#include <vector>

#include "ProcessingEngine.h"

struct StereoBuffers {
  explicit StereoBuffers(int frames, int channels = 2)
      : data(static_cast<std::size_t>(channels), std::vector<double>(static_cast<std::size_t>(frames))) {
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
  explicit RepeatingOversampler(int32_t latency) : latency_(latency) {}
  void Setup(int32_t maxFactor, int32_t maxBlock, int32_t, int32_t, double) override {
    maxFactor_ = maxFactor;
    maxBlock_ = maxBlock;
    // Room for every factor, so that selecting one allocates nothing.
    for (int c = 0; c < 2; ++c) {
      up_[c].reserve(static_cast<std::size_t>(maxFactor * maxBlock));
      down_[c].reserve(static_cast<std::size_t>(maxFactor * maxBlock));
      base_[c].reserve(static_cast<std::size_t>(maxBlock));
    }
  }
  void SelectFactor(int32_t factor) override {
    factor_ = factor;
    for (int c = 0; c < 2; ++c) {
      up_[c].assign(static_cast<std::size_t>(factor * maxBlock_), 0.0);
      down_[c].assign(static_cast<std::size_t>(factor * maxBlock_), 0.0);
      base_[c].assign(static_cast<std::size_t>(maxBlock_), 0.0);
    }
  }
  int32_t CurrentFactor() const override { return factor_; }
  int32_t MaxFactor() const override { return maxFactor_; }
  int32_t RoundTripLatency() const override { return factor_ > 1 ? latency_ : 0; }
  int32_t UpSample(int32_t c, const double* block, int32_t frames) override {
    for (int32_t i = 0; i < frames * factor_; ++i) up_[c][static_cast<std::size_t>(i)] = block[i / factor_];
    return frames * factor_;
  }
  const double* UpOutput(int32_t c) const override { return up_[c].data(); }
  double* DownInput(int32_t c) override { return down_[c].data(); }
  int32_t DownSample(int32_t c, int32_t count) override {
    for (int32_t i = 0; i < count / factor_; ++i) {
      base_[c][static_cast<std::size_t>(i)] = down_[c][static_cast<std::size_t>(i * factor_)];
    }
    return count / factor_;
  }
  const double* DownOutput(int32_t c) const override { return base_[c].data(); }

private:
  int32_t latency_;
  int32_t factor_ = 1;
  int32_t maxFactor_ = 256;
  int32_t maxBlock_ = 0;
  std::vector<double> up_[2], down_[2], base_[2];
};

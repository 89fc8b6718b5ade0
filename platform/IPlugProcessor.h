#pragma once
// The processing side of the plug-in base: rate, block size, channels, latency, bypass, offline
// rendering and the transport, with the virtual operations the format binding calls.
//
// Threads: ProcessAudioBlock and OnBypassChange run on the host's audio thread; ResetProcessing,
// StopProcessing and OnSetActive on the main thread while processing is stopped.

#include <atomic>

#include "IPlugStructs.h"

namespace iplug {

class IPlugProcessor {
public:
  static constexpr int kMaxChannels = 2;

  IPlugProcessor() = default;
  virtual ~IPlugProcessor() = default;

  virtual void ProcessAudioBlock(double** inputs, double** outputs, int nFrames) = 0;
  // Prepares for the set-up in force (rate, block size, channels, offline): at an activation, or
  // a set-up the host makes while active. May take long.
  virtual void ResetProcessing() {}
  // The host stopped processing (setProcessing(false)): the streams go back to silence for the
  // next start. Prompt: builds nothing and waits for no build.
  virtual void StopProcessing() {}
  virtual void OnSetActive(bool active) { (void)active; }
  virtual void OnBypassChange() {}
  virtual double GetGainReductionLinear() const { return 1.0; }

  double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  int GetBlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
  int NInChannels() const { return mNInChannels; }
  int NOutChannels() const { return mNOutChannels; }
  int GetLatency() const { return mLatency.load(std::memory_order_relaxed); }
  bool GetBypassed() const { return mBypassed.load(std::memory_order_relaxed); }
  bool GetRenderingOffline() const { return mRenderingOffline.load(std::memory_order_relaxed); }
  bool IsActive() const { return mActive.load(std::memory_order_relaxed); }
  const ITimeInfo& GetTimeInfo() const { return mTimeInfo; }

  // Set by the format binding.
  void SetSampleRate(double rate) { mSampleRate.store(rate, std::memory_order_relaxed); }
  void SetBlockSize(int size) { mBlockSize.store(size, std::memory_order_relaxed); }
  void SetChannelCounts(int nIn, int nOut) {
    mNInChannels = nIn;
    mNOutChannels = nOut;
  }
  void SetBypassed(bool bypassed) { mBypassed.store(bypassed, std::memory_order_relaxed); }
  void SetRenderingOffline(bool offline) { mRenderingOffline.store(offline, std::memory_order_relaxed); }
  void SetActiveFlag(bool active) { mActive.store(active, std::memory_order_relaxed); }
  void SetTimeInfo(const ITimeInfo& info) { mTimeInfo = info; }

protected:
  // Stores the latency the host should know; telling the host is the plug-in base's job.
  void StoreLatency(int samples) { mLatency.store(samples, std::memory_order_relaxed); }

private:
  std::atomic<double> mSampleRate{44100.0};
  std::atomic<int> mBlockSize{1024};
  int mNInChannels = 2;
  int mNOutChannels = 2;
  std::atomic<int> mLatency{0};
  std::atomic<bool> mBypassed{false};
  std::atomic<bool> mRenderingOffline{false};
  std::atomic<bool> mActive{false};
  ITimeInfo mTimeInfo; // written and read on the audio thread only
};

} // namespace iplug

#pragma once
// Raises each input channel's base-rate block to factor x rate for the clip chains and brings each
// output channel back. Every resampler of every factor (1, 2, 4, ..., 256) is built in advance,
// so changing the factor only selects other chains and allocates nothing.
//
// Threading: SetupOversampler and FreeOversampler allocate and run on the main thread; everything
// else runs under the caller's processing lock and never allocates.
//
// After SelectOversamplerFactor the factor's resamplers start from silence and DownSample returns fewer
// samples than it was given blocks for until their delay has filled (the caller plays silence
// then); from then on the round trip delays by exactly LatencySamples() base-rate samples.

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

class Resampler;

namespace ferrolith {

class Oversampler {
public:
  static constexpr int kNumFactors = 9; // 1, 2, 4, ..., 256
  static constexpr int kMaxChannels = 2;

  Oversampler();
  ~Oversampler();
  Oversampler(const Oversampler&) = delete;
  Oversampler& operator=(const Oversampler&) = delete;

  // Builds every chain for factors up to maxFactor; does nothing when all values are unchanged.
  void SetupOversampler(int maxFactor, int maxBlock, int inputChannels, int outputChannels, double rate);
  // Makes factor's chains current (a factor that is not a built power of two selects 1) and clears
  // their resamplers (those of other factors are cleared when their factor is selected).
  void SelectOversamplerFactor(int factor);
  void FreeOversampler();

  // Up-samples frames (at most maxBlock) samples; returns the count at UpSampledBlock(channel).
  int UpSample(int channel, const double* block, int frames);
  double* UpSampledBlock(int channel) const;
  // Where the chains write the oversampled output of channel (room for maxFactor x maxBlock).
  double* DownSampleInput(int channel) const;
  // Down-samples count samples of DownSampleInput(channel); returns the count at
  // DownSampledBlock(channel).
  int DownSample(int channel, int count);
  const double* DownSampledBlock(int channel) const;

  int CurrentFactor() const { return mCurrentFactor; }
  int MaxFactor() const { return mMaxFactor; }
  double SampleRate() const { return mSampleRate; }
  // Base-rate delay of up- and down-sampling at the current factor (0 at factor 1).
  int LatencySamples() const { return LatencyForFactor(mCurrentFactor); }
  static int LatencyForFactor(int factor);
  // Heap and object bytes held for the settings given to SetupOversampler.
  size_t BytesUsed() const;

private:
  struct AlignedFree {
    void operator()(double* p) const;
  };
  using AlignedBuffer = std::unique_ptr<double[], AlignedFree>;
  static AlignedBuffer MakeBuffer(size_t count);
  static int IndexOf(int factor);

  int mCurrentFactor = -1;
  int mMaxFactor = -1;
  double mSampleRate = -1.0;
  int mMaxBlock = -1;
  int mInputChannels = -1;
  int mOutputChannels = -1;
  size_t mBufferBytes = 0;
  std::array<AlignedBuffer, kMaxChannels> mUpOutput;
  std::array<AlignedBuffer, kMaxChannels> mDownInput;
  std::array<AlignedBuffer, kMaxChannels> mDownOutput;
  // [factor index][channel]
  std::array<std::array<std::unique_ptr<Resampler>, kMaxChannels>, kNumFactors> mUpChains;
  std::array<std::array<std::unique_ptr<Resampler>, kMaxChannels>, kNumFactors> mDownChains;
  int mCurrentIndex = 0;
};

} // namespace ferrolith

#pragma once
// What the engine needs of an oversampler. The engine owns one built on the project's
// Oversampler (EngineOversampling); tests may attach a simpler one.

#include <array>
#include <cstdint>

#include "WorkRoom.h"

namespace ferrolith {

// Up-sampled, down-sampling input and down-sampled output of the two channels.
using WorkRooms = std::array<WorkRoom, 6>;

class IOversampler {
public:
  virtual ~IOversampler() = default;
  // Main thread, processing stopped. Rebuilds only when one of the values changed.
  virtual void Setup(int32_t maxFactor, int32_t maxBlock, int32_t numInputs, int32_t numOutputs, double rate) = 0;
  // Selects the factor's chains (factor 1 for anything not offered) and clears every resampler.
  // Allocates nothing: a change of factor while the stream runs calls it on the audio thread.
  virtual void SelectFactor(int32_t factor) = 0;
  virtual int32_t CurrentFactor() const = 0;
  virtual int32_t MaxFactor() const = 0;
  // Delay of up- and down-sampling together at the current factor, in base-rate samples.
  virtual int32_t RoundTripLatency() const = 0;

  // Audio thread. UpSample returns the number of oversampled samples now at UpOutput(channel).
  virtual int32_t UpSample(int32_t channel, const double* block, int32_t frames) = 0;
  virtual const double* UpOutput(int32_t channel) const = 0;
  // The chain writes count oversampled samples here before DownSample.
  virtual double* DownInput(int32_t channel) = 0;
  // Returns the number of base-rate samples now at DownOutput(channel).
  virtual int32_t DownSample(int32_t channel, int32_t count) = 0;
  virtual const double* DownOutput(int32_t channel) const = 0;

  // Where blocks of up to frames base-rate samples at the factor are written in the work
  // buffers, so that their pages can be made resident before the audio thread writes them; none
  // by default. Any thread, while Setup does not run.
  virtual WorkRooms RoomFor(int32_t factor, int32_t frames) const {
    (void)factor;
    (void)frames;
    return {};
  }
};

} // namespace ferrolith

#pragma once
// A set of per-channel sample buffers sized on the main thread and only written on the audio
// thread.

#include <cstdint>
#include <vector>

class ChannelBufferSet {
public:
  // Reallocates only when the shape changes; contents are not cleared.
  void Resize(int32_t frames, int32_t channels);

  double* Channel(int32_t c) { return pointers_[static_cast<std::size_t>(c)]; }
  const double* Channel(int32_t c) const { return pointers_[static_cast<std::size_t>(c)]; }
  double* const* Channels() { return pointers_.data(); }
  int32_t Frames() const { return frames_; }
  int32_t NumChannels() const { return channels_; }

private:
  std::vector<std::vector<double>> buffers_;
  std::vector<double*> pointers_;
  int32_t frames_ = 0;
  int32_t channels_ = 0;
};

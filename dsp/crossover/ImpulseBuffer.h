#pragma once
// Up to six impulse responses of one common length, handed to the FFT convolver.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolith {

struct ImpulseBuffer {
  static constexpr int32_t kMaxChannels = 6;
  std::array<std::vector<double>, kMaxChannels> channels;
  int32_t channelCount = 1;

  // Clamps n to 1..6. New channels copy the existing ones in turn (from 2 to 6: 0, 1, 0, 1);
  // dropped channels are emptied.
  void SetChannels(int32_t n);
  // Resizes every used channel to n samples, keeping values and zero-filling new ones. Returns
  // the new length; on allocation failure every channel is emptied and 0 is returned. Keeping
  // the length never allocates.
  int32_t SetLength(int32_t n);
  int32_t Length() const { return static_cast<int32_t>(channels[0].size()); }
};

// Where the impulses of up to six channels lie, without owning them: one impulse may serve
// several channels.
struct ImpulseView {
  std::array<const double*, ImpulseBuffer::kMaxChannels> data{};
  std::array<int32_t, ImpulseBuffer::kMaxChannels> lengths{};
  int32_t channelCount = 0;

  static ImpulseView Of(const ImpulseBuffer& impulse) {
    ImpulseView view;
    view.channelCount = impulse.channelCount;
    for (std::size_t c = 0; c < impulse.channels.size(); ++c) {
      view.data[c] = impulse.channels[c].data();
      view.lengths[c] = static_cast<int32_t>(impulse.channels[c].size());
    }
    return view;
  }
};

} // namespace ferrolith

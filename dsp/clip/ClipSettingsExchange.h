#pragma once
// Hands a clip unit's curve settings from the audio thread to the main thread without a lock:
// a sequence counter around word-sized atomic fields. The writer never waits; a reader that
// overlaps a write tries again and, after a few failed tries, keeps what it had.

#include <atomic>
#include <cstdint>

#include "ClipUnit.h"

namespace ferrolith {

class ClipSettingsExchange {
public:
  // Audio thread.
  void Publish(const ClipUnitSettings& s);
  // Main thread: copies the latest settings into out; false when nothing was published yet or no
  // consistent copy could be taken.
  bool Read(ClipUnitSettings& out) const;

private:
  static constexpr int kNumWords = 16;
  std::atomic<uint32_t> mSequence{0};
  std::atomic<double> mWords[kNumWords]{};
};

} // namespace ferrolith

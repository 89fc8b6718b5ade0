#pragma once
// Values the idle update shows, published by the audio thread once per block as relaxed
// atomics so the main thread can read them at any time without a lock.

#include <array>
#include <atomic>
#include <cstdint>

namespace ferrolith {

struct ScoreReadout {
  std::atomic<double> momentary{0.0};
  std::atomic<double> momentaryMax{0.0};
  std::atomic<double> integrated{0.0};
};

struct EnvelopeReadout {
  std::atomic<double> level{0.0};
  std::atomic<double> hold{0.0};
  std::atomic<double> maximum{0.0};
};

struct EngineReadouts {
  static constexpr int kNumStages = 4;

  std::array<EnvelopeReadout, 2> input;  // left, right, after the input gain of the metered stage
  std::array<EnvelopeReadout, 2> output; // left, right, processed output
  std::atomic<double> clipLevel{0.0};    // level marker of the clip displays
  std::atomic<double> peakMaxIn{0.0};
  std::atomic<double> peakMaxOut{0.0};
  // [stage][channel]: the clip score (fraction of clipped samples) and the saturation score.
  std::array<std::array<ScoreReadout, 2>, kNumStages> clipScore;
  std::array<std::array<ScoreReadout, 2>, kNumStages> saturationScore;
  std::atomic<double> peakHistoryMsPerPoint{10.0};
  std::atomic<int32_t> peakHistoryInfiniteIndex{6};
};

} // namespace ferrolith

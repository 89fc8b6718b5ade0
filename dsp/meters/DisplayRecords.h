#pragma once
// The fixed-size records the audio thread hands to the displays, and the sink that carries them.
// Layouts are little-endian byte images that the displays copy whole.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ferrolith {

struct SpectrumFrame {
  static constexpr int32_t kLength = 4096;
  static constexpr int32_t kControlTag = 26;

  int32_t controlTag = -1;
  int32_t channelCount = 2;
  int32_t channelOffset = 0;
  std::array<float, kLength> signalA{}; // mid of the latency-aligned dry input
  std::array<float, kLength> signalB{}; // mid of the processed signal
  int32_t countA = -1;
  int32_t countB = -1;
  float sampleRate = -1.0f;
  uint8_t reset = 0;
  uint8_t padding[3] = {0, 0, 0};
  int32_t reserved = -1;
};
static_assert(sizeof(SpectrumFrame) == 32800);
static_assert(offsetof(SpectrumFrame, signalB) == 16396);
static_assert(offsetof(SpectrumFrame, countA) == 32780);
static_assert(offsetof(SpectrumFrame, sampleRate) == 32788);
static_assert(offsetof(SpectrumFrame, reset) == 32792);
static_assert(offsetof(SpectrumFrame, reserved) == 32796);

struct PeakHistoryRecord {
  static constexpr int32_t kControlTag = 25;

  int32_t controlTag = -1;
  int32_t channelCount = 5;
  int32_t channelOffset = 0;
  std::array<float, 5> value{}; // [0] after the mix, [1] after the input gain
  int32_t countA = -1;
  int32_t countB = -1;
  float sampleRate = -1.0f;
  uint8_t reset = 0;
  uint8_t padding[3] = {0, 0, 0};
  int32_t reserved = -1;
};
static_assert(sizeof(PeakHistoryRecord) == 52);
static_assert(offsetof(PeakHistoryRecord, countA) == 32);
static_assert(offsetof(PeakHistoryRecord, sampleRate) == 40);
static_assert(offsetof(PeakHistoryRecord, reset) == 44);
static_assert(offsetof(PeakHistoryRecord, reserved) == 48);

// Where the engine delivers records. Called on the audio thread: implementations copy the record
// into a bounded single-producer queue and drop it when the queue is full; they never block.
class IRecordSink {
public:
  virtual ~IRecordSink() = default;
  virtual void PushSpectrumFrame(const SpectrumFrame& frame) = 0;
  virtual void PushPeakHistoryRecord(const PeakHistoryRecord& record) = 0;
};

} // namespace ferrolith

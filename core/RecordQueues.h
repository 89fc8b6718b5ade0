#pragma once
// The two queues that carry measurement records from the audio thread to the editor. Storage
// is allocated once; a full queue drops the record.

#include "DisplayRecords.h"
#include "IBufferSender.h"

namespace ferrolith {

class RecordQueues final : public IRecordSink {
public:
  static constexpr size_t kPeakHistoryCapacity = 32;
  static constexpr size_t kSpectrumCapacity = 4;

  void PushSpectrumFrame(const SpectrumFrame& frame) override { spectrum.Push(frame); }
  void PushPeakHistoryRecord(const PeakHistoryRecord& record) override { peakHistory.Push(record); }

  iplug::IBufferSender<PeakHistoryRecord> peakHistory{kPeakHistoryCapacity};
  iplug::IBufferSender<SpectrumFrame> spectrum{kSpectrumCapacity};
};

} // namespace ferrolith

#pragma once
// A small plug-in built on the platform base, for testing the VST3 binding: a gain with a few
// parameters of each kind, a state chunk of its own, and a record of what the binding called.

#include <vector>

#include "IPlugVST3.h"

namespace testplug {

enum EParams { kGain = 0, kMode, kMix, kScale, kDrive, kLatency, kNumParams };

struct Change {
  int paramIdx;
  int source;
  int sampleOffset;
  double value;
};

class TestPlug final : public iplug::IPlugVST3 {
public:
  explicit TestPlug(const iplug::InstanceInfo& info);

  void ProcessAudioBlock(double** inputs, double** outputs, int nFrames) override;
  void OnParameterChange(int paramIdx, int source, int sampleOffset) override;
  // Finds the latency its parameter asks for, as a plug-in finds it when it prepares.
  void ResetProcessing() override;
  void StopProcessing() override { ++stops; }
  void OnSetActive(bool active) override;
  void OnBypassChange() override { ++bypassChanges; }
  void OnIdleUpdate() override { ++idleTicks; }

  bool SerializeStateChunk(iplug::IByteChunk& chunk) const override;
  int UnserializeStateChunk(const iplug::IByteChunk& chunk, int startPos) override;
  int StateChunkEnd(const iplug::IByteChunk& chunk, int startPos) const override;

  // What the binding did, in order.
  std::vector<Change> changes;
  std::vector<bool> activeCalls;
  std::vector<int> blockSizes;
  int resets = 0;
  int stops = 0;
  int bypassChanges = 0;
  int idleTicks = 0;
  unsigned floatModeInBlock = 0; // MXCSR as the block saw it

protected:
  int HostCodeFromName(const char* name) const override;

private:
  // Tells the host the latency the latency parameter asks for, when it differs from the last.
  void ReportLatencyParam();
};

// Set to make the next construction throw.
void FailNextConstruction(bool fail);

} // namespace testplug

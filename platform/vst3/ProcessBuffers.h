#pragma once
// The double-precision channel buffers the plug-in processes, allocated once per processing
// set-up, and the copies between them and the host's 32- or 64-bit bus buffers.

#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace iplug::vst3 {

class ProcessBuffers {
public:
  static constexpr int kChannels = 2;

  // Main thread, while processing is stopped.
  void Allocate(int maxFrames);
  int MaxFrames() const { return mMaxFrames; }

  // Audio thread. Copy `nFrames` frames starting at `offset` of the host's bus into the input
  // buffers (converting 32-bit samples); channels the host does not give are silent, and so
  // is everything when `busActive` is false.
  void LoadInputs(const Steinberg::Vst::AudioBusBuffers* bus, bool is64, bool busActive, int offset, int nFrames);
  // Copies the output buffers back into the host's bus; channels beyond ours are silenced.
  void StoreOutputs(Steinberg::Vst::AudioBusBuffers* bus, bool is64, int offset, int nFrames) const;

  double** Inputs() { return mIn; }
  double** Outputs() { return mOut; }

private:
  int mMaxFrames = 0;
  std::vector<double> mStorage;
  double* mIn[kChannels] = {};
  double* mOut[kChannels] = {};
};

} // namespace iplug::vst3

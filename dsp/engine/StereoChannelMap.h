#pragma once

namespace ferrolith {

// Which host channels serve as the stereo pair for n input and m output channels.

struct StereoChannelMap {
  int leftSource = 0;
  int rightSource = 0;
  int leftDestination = 0;
  int rightDestination = 0;
  bool writesRight = false;

  static StereoChannelMap For(int numInputs, int numOutputs) {
    StereoChannelMap map;
    map.rightSource = (numOutputs == 2 && numInputs >= 2 && numInputs <= 4) ? 1 : 0;
    map.rightDestination = numOutputs >= 2 ? 1 : 0;
    map.writesRight = numOutputs > 1;
    return map;
  }
};

// The pair's buffers for one block.
struct StereoPair {
  const double* inL = nullptr;
  const double* inR = nullptr;
  double* outL = nullptr;
  double* outR = nullptr;
  bool writesRight = false;

  // False when the host left one of the pair's channels without a buffer.
  static bool Of(const double* const* in, double* const* out, int numInputs, int numOutputs, StereoPair& pair) {
    const StereoChannelMap map = StereoChannelMap::For(numInputs, numOutputs);
    pair = {in[map.leftSource], in[map.rightSource], out[map.leftDestination], out[map.rightDestination],
            map.writesRight};
    return pair.inL && pair.inR && pair.outL && pair.outR;
  }
};

} // namespace ferrolith

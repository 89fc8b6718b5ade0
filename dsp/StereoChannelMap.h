#pragma once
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

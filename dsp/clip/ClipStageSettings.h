#pragma once
// The plug-in's own mirror of one clip stage's parameters. Integer fields hold an enumeration's
// value index (or a switch's 0/1); double fields hold the value in the parameter's unit.
//
// Fields are written by the parameter dispatcher on the thread that delivers a change and read
// by the processing and the idle update without a lock; each is one aligned word, so a reader
// sees the old or the new value, never a mixture.

#include <cstdint>

namespace ferrolith {

struct ClipStageSettings {
  int32_t active = 1;
  double inputVolume_dB = 0.0;
  double outputVolume_dB = 0.0;
  int32_t processingMode = 0; // 0 stereo, 1 left, 2 right, 3 mid, 4 side
  int32_t mode = 0;           // 0 Tanh, 1 Sin, 2 Exp, 3 Clip Pro, 4 Clip Adv
  int32_t dualMode = 0;
  int32_t linkCeilPN = 0;
  int32_t linkTonePN = 0;
  double ceilingP_dBFS = 0.0;
  double ceilingN_dBFS = 0.0;
  double toneP_pct = 0.0;
  int32_t tonePowerP = 1;
  double toneN_pct = 0.0;
  int32_t tonePowerN = 1;
  double advancedPA_pct = 50.0;
  double advancedPB_pct = 100.0;
  double advancedPD_pct = 100.0;
  double advancedPC_pct = 50.0;
  double advancedNA_pct = 50.0;
  double advancedNB_pct = 100.0;
  double advancedND_pct = 100.0;
  double advancedNC_pct = 50.0;
  double satFeedback_pct = 0.0;
  double satDrive_pct = 0.0;
  int32_t satPower = 0;
  int32_t satType = 0; // 0-2 tube clean, warm, dirty; 3-5 tape clean, warm, dirty
  int32_t unityGainMode = 0;
  double mix_pct = 100.0;
  int32_t solo = 0;
  int32_t mute = 0;
};

} // namespace ferrolith

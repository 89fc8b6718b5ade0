#include "FactoryPresetTable.h"

namespace {

// Parameter indices of the globals the presets set.
constexpr int kOSMode = 4;
constexpr int kFinisherMode = 8;
constexpr int kDCBlockMode = 9;
constexpr int kEnableMultiBand = 14;
constexpr int kMBOutputVolume = 15;
constexpr int kMBCrossOverFreq1 = 16;
constexpr int kMBCrossOverFreq2 = 17;

// Offsets of a clip stage's parameters from the stage's first index.
enum StageOffset : int {
  kActive = 0, kProcessingMode, kInputVolume, kOutputVolume, kMode, kDualMode, kLinkCeilPN,
  kLinkTonePN, kCeilingP, kToneP, kTonePowerP, kAdvPA, kAdvPB, kAdvPC, kAdvPD, kCeilingN, kToneN,
  kTonePowerN, kAdvNA, kAdvNB, kAdvNC, kAdvND, kSatFeedback, kSatDrive, kSatPower, kSatType,
  kUnityGain, kMix, kSolo, kMute
};

constexpr int Stage(int stage, StageOffset offset) { return 21 + 30 * stage + offset; }

constexpr PresetValue kMBTape[] = {
    {kOSMode, 2}, {kEnableMultiBand, 1}, {kMBOutputVolume, -6.0}, {kMBCrossOverFreq2, 4154.18115},
    {Stage(0, kToneP), 1.0}, {Stage(0, kToneN), 1.0}, {Stage(1, kOutputVolume), -5.35559},
    {Stage(1, kTonePowerP), 0}, {Stage(1, kToneN), 1.0}, {Stage(1, kSatDrive), 20.0},
    {Stage(1, kSatPower), 1}, {Stage(1, kMix), 50.90415}, {Stage(2, kOutputVolume), -7.31495},
    {Stage(2, kTonePowerP), 0}, {Stage(2, kToneN), 1.0}, {Stage(2, kSatDrive), 20.0},
    {Stage(2, kSatPower), 1}, {Stage(2, kMix), 50.76853}, {Stage(3, kOutputVolume), 2.22061},
    {Stage(3, kTonePowerP), 0}, {Stage(3, kToneN), 1.0}, {Stage(3, kSatDrive), 20.0},
    {Stage(3, kSatPower), 1}, {Stage(3, kSatType), 3}, {Stage(3, kMix), 51.65008},
};
constexpr PresetValue kMBTubeDrive[] = {
    {kOSMode, 2}, {kEnableMultiBand, 1}, {kMBOutputVolume, -2.92123}, {kMBCrossOverFreq1, 576.203},
    {kMBCrossOverFreq2, 9643.07422}, {Stage(0, kToneP), 1.0}, {Stage(0, kToneN), 1.0},
    {Stage(1, kOutputVolume), 1.43687}, {Stage(1, kTonePowerP), 0}, {Stage(1, kToneN), 1.0},
    {Stage(1, kSatDrive), 60.19104}, {Stage(1, kSatPower), 1}, {Stage(1, kSatType), 1},
    {Stage(2, kOutputVolume), 3.2656}, {Stage(2, kTonePowerP), 0}, {Stage(2, kToneN), 1.0},
    {Stage(2, kSatDrive), 45.14328}, {Stage(2, kSatPower), 1}, {Stage(2, kSatType), 1},
    {Stage(3, kOutputVolume), -2.61248}, {Stage(3, kTonePowerP), 0}, {Stage(3, kToneN), 1.0},
    {Stage(3, kSatDrive), 34.39488}, {Stage(3, kSatPower), 1}, {Stage(3, kSatType), 1},
};
constexpr PresetValue kOverdrive[] = {
    {kMBCrossOverFreq2, 4154.18115}, {Stage(0, kInputVolume), 2.88}, {Stage(0, kOutputVolume), 2.0},
    {Stage(0, kMode), 3}, {Stage(0, kDualMode), 1}, {Stage(0, kLinkCeilPN), 1},
    {Stage(0, kCeilingP), -3.0}, {Stage(0, kToneP), 19.25693}, {Stage(0, kToneN), 28.19646},
    {Stage(0, kSatType), 2}, {Stage(1, kToneP), 40.99498}, {Stage(1, kToneN), 1.0},
    {Stage(1, kMix), 50.90415}, {Stage(2, kToneP), 21.9773}, {Stage(2, kToneN), 1.0},
    {Stage(2, kSatDrive), 24.29936}, {Stage(2, kSatPower), 1}, {Stage(2, kMix), 50.76853},
    {Stage(3, kTonePowerP), 0}, {Stage(3, kToneN), 1.0}, {Stage(3, kSatDrive), 23.5828},
    {Stage(3, kSatPower), 1}, {Stage(3, kSatType), 3}, {Stage(3, kMix), 51.65008},
};
constexpr PresetValue kTapeSaturation[] = {
    {kOSMode, 2}, {kMBOutputVolume, -6.0}, {kMBCrossOverFreq2, 4154.18115},
    {Stage(0, kTonePowerP), 0}, {Stage(0, kToneN), 1.0}, {Stage(0, kSatDrive), 25.0},
    {Stage(0, kSatPower), 1}, {Stage(0, kSatType), 4}, {Stage(1, kOutputVolume), -5.35559},
    {Stage(1, kToneP), 40.99498}, {Stage(1, kToneN), 1.0}, {Stage(1, kMix), 50.90415},
    {Stage(2, kOutputVolume), -7.31495}, {Stage(2, kToneP), 21.9773}, {Stage(2, kToneN), 1.0},
    {Stage(2, kSatDrive), 24.29936}, {Stage(2, kSatPower), 1}, {Stage(2, kMix), 50.76853},
    {Stage(3, kOutputVolume), 2.22061}, {Stage(3, kTonePowerP), 0}, {Stage(3, kToneN), 1.0},
    {Stage(3, kSatDrive), 23.5828}, {Stage(3, kSatPower), 1}, {Stage(3, kSatType), 3},
    {Stage(3, kMix), 51.65008},
};
constexpr PresetValue kTubeSaturation[] = {
    {kOSMode, 2}, {kMBOutputVolume, -6.0}, {kMBCrossOverFreq2, 4154.18115},
    {Stage(0, kTonePowerP), 0}, {Stage(0, kToneN), 1.0}, {Stage(0, kSatDrive), 25.0},
    {Stage(0, kSatPower), 1}, {Stage(0, kSatType), 1}, {Stage(1, kOutputVolume), -5.35559},
    {Stage(1, kToneP), 40.99498}, {Stage(1, kToneN), 1.0}, {Stage(1, kMix), 50.90415},
    {Stage(2, kOutputVolume), -7.31495}, {Stage(2, kToneP), 21.9773}, {Stage(2, kToneN), 1.0},
    {Stage(2, kSatDrive), 24.29936}, {Stage(2, kSatPower), 1}, {Stage(2, kMix), 50.76853},
    {Stage(3, kOutputVolume), 2.22061}, {Stage(3, kTonePowerP), 0}, {Stage(3, kToneN), 1.0},
    {Stage(3, kSatDrive), 23.5828}, {Stage(3, kSatPower), 1}, {Stage(3, kSatType), 3},
    {Stage(3, kMix), 51.65008},
};
constexpr PresetValue kDistortionMaster[] = {
    {kOSMode, 3}, {kDCBlockMode, 1}, {Stage(0, kMode), 2}, {Stage(0, kDualMode), 1},
    {Stage(0, kLinkCeilPN), 1}, {Stage(0, kCeilingP), -12.0}, {Stage(0, kToneP), 25.0},
    {Stage(0, kAdvPA), 0.0}, {Stage(0, kAdvPC), 0.0}, {Stage(0, kAdvPD), 0.0},
    {Stage(0, kToneN), 75.0}, {Stage(1, kToneP), 1.0}, {Stage(1, kToneN), 1.0},
    {Stage(2, kToneP), 1.0}, {Stage(2, kToneN), 1.0}, {Stage(3, kToneP), 1.0},
    {Stage(3, kToneN), 1.0},
};
constexpr PresetValue kFinalMaximizer[] = {
    {kOSMode, 3}, {Stage(0, kInputVolume), -0.5}, {Stage(0, kOutputVolume), -0.2},
    {Stage(0, kMode), 2}, {Stage(0, kToneP), 12.7}, {Stage(0, kToneN), 1.0},
    {Stage(1, kToneP), 1.0}, {Stage(1, kToneN), 1.0}, {Stage(2, kToneP), 1.0},
    {Stage(2, kToneN), 1.0}, {Stage(3, kToneP), 1.0}, {Stage(3, kToneN), 1.0},
};
constexpr PresetValue kHarcore[] = {
    {kOSMode, 3}, {Stage(0, kMode), 3}, {Stage(0, kCeilingP), -18.0}, {Stage(0, kToneP), 84.0},
    {Stage(0, kToneN), 1.0}, {Stage(1, kToneP), 1.0}, {Stage(1, kToneN), 1.0},
    {Stage(2, kToneP), 1.0}, {Stage(2, kToneN), 1.0}, {Stage(3, kToneP), 1.0},
    {Stage(3, kToneN), 1.0},
};
constexpr PresetValue kHardClipPlus3dB[] = {
    {kOSMode, 2}, {Stage(0, kInputVolume), 3.0}, {Stage(0, kOutputVolume), -0.1},
    {Stage(0, kToneP), 0.1}, {Stage(0, kToneN), 1.0}, {Stage(1, kToneP), 1.0},
    {Stage(1, kToneN), 1.0}, {Stage(2, kToneP), 1.0}, {Stage(2, kToneN), 1.0},
    {Stage(3, kToneP), 1.0}, {Stage(3, kToneN), 1.0},
};
constexpr PresetValue kHardDrive[] = {
    {kOSMode, 3}, {Stage(0, kCeilingP), -12.0}, {Stage(0, kToneP), 60.0}, {Stage(0, kToneN), 1.0},
    {Stage(1, kToneP), 1.0}, {Stage(1, kToneN), 1.0}, {Stage(2, kToneP), 1.0},
    {Stage(2, kToneN), 1.0}, {Stage(3, kToneP), 1.0}, {Stage(3, kToneN), 1.0},
};
constexpr PresetValue kMaximizer[] = {
    {Stage(0, kMode), 2}, {Stage(0, kToneP), 25.0}, {Stage(0, kAdvPA), 0.0},
    {Stage(0, kAdvPC), 0.0}, {Stage(0, kAdvPD), 0.0}, {Stage(0, kToneN), 1.0},
    {Stage(1, kToneP), 1.0}, {Stage(1, kToneN), 1.0}, {Stage(2, kToneP), 1.0},
    {Stage(2, kToneN), 1.0}, {Stage(3, kToneP), 1.0}, {Stage(3, kToneN), 1.0},
};
constexpr PresetValue kMoreLoudness[] = {
    {kOSMode, 3}, {Stage(0, kMode), 1}, {Stage(0, kCeilingP), 3.0}, {Stage(0, kToneP), 50.0},
    {Stage(0, kAdvPA), 0.0}, {Stage(0, kAdvPC), 0.0}, {Stage(0, kAdvPD), 0.0},
    {Stage(0, kToneN), 1.0}, {Stage(1, kToneP), 1.0}, {Stage(1, kToneN), 1.0},
    {Stage(2, kToneP), 1.0}, {Stage(2, kToneN), 1.0}, {Stage(3, kToneP), 1.0},
    {Stage(3, kToneN), 1.0},
};
constexpr PresetValue kSlightTouch[] = {
    {kOSMode, 2}, {kMBCrossOverFreq2, 4154.18115}, {Stage(0, kOutputVolume), 2.0},
    {Stage(0, kMode), 3}, {Stage(0, kLinkCeilPN), 1}, {Stage(0, kCeilingP), -3.0},
    {Stage(0, kToneP), 10.0}, {Stage(0, kToneN), 80.432}, {Stage(0, kSatType), 2},
    {Stage(1, kToneP), 40.99498}, {Stage(1, kToneN), 1.0}, {Stage(1, kMix), 50.90415},
    {Stage(2, kToneP), 21.9773}, {Stage(2, kToneN), 1.0}, {Stage(2, kSatDrive), 24.29936},
    {Stage(2, kSatPower), 1}, {Stage(2, kMix), 50.76853}, {Stage(3, kTonePowerP), 0},
    {Stage(3, kToneN), 1.0}, {Stage(3, kSatDrive), 23.5828}, {Stage(3, kSatPower), 1},
    {Stage(3, kSatType), 3}, {Stage(3, kMix), 51.65008},
};
constexpr PresetValue kSoftClipPlus3dB[] = {
    {kOSMode, 3}, {Stage(0, kInputVolume), 3.0}, {Stage(0, kMode), 1}, {Stage(0, kToneP), 100.0},
    {Stage(0, kAdvPA), 0.0}, {Stage(0, kAdvPC), 0.0}, {Stage(0, kAdvPD), 0.0},
    {Stage(0, kToneN), 1.0}, {Stage(1, kToneP), 1.0}, {Stage(1, kToneN), 1.0},
    {Stage(2, kToneP), 1.0}, {Stage(2, kToneN), 1.0}, {Stage(3, kToneP), 1.0},
    {Stage(3, kToneN), 1.0},
};
constexpr PresetValue kSoft[] = {
    {kOSMode, 3}, {Stage(0, kOutputVolume), -0.1}, {Stage(0, kMode), 1},
    {Stage(0, kToneP), 68.10958}, {Stage(0, kToneN), 1.0}, {Stage(1, kToneP), 1.0},
    {Stage(1, kToneN), 1.0}, {Stage(2, kToneP), 1.0}, {Stage(2, kToneN), 1.0},
    {Stage(3, kToneP), 1.0}, {Stage(3, kToneN), 1.0},
};
constexpr PresetValue kDistortionDrums[] = {
    {kOSMode, 3}, {kDCBlockMode, 1}, {Stage(0, kMode), 4}, {Stage(0, kDualMode), 1},
    {Stage(0, kLinkCeilPN), 1}, {Stage(0, kCeilingP), -6.0}, {Stage(0, kToneP), 100.0},
    {Stage(0, kAdvPA), 12.19675}, {Stage(0, kAdvPB), 70.72169}, {Stage(0, kAdvPC), 60.98372},
    {Stage(0, kAdvPD), 32.06672}, {Stage(0, kToneN), 100.0}, {Stage(0, kAdvNA), 61.61444},
    {Stage(0, kAdvNB), 44.23176}, {Stage(0, kAdvNC), 23.71469}, {Stage(0, kAdvND), 47.02019},
    {Stage(1, kToneP), 1.0}, {Stage(1, kToneN), 1.0}, {Stage(2, kToneP), 1.0},
    {Stage(2, kToneN), 1.0}, {Stage(3, kToneP), 1.0}, {Stage(3, kToneN), 1.0},
};
constexpr PresetValue kEnhance[] = {
    {kOSMode, 2}, {kMBCrossOverFreq2, 4154.18115}, {Stage(0, kInputVolume), 4.23667},
    {Stage(0, kMode), 2}, {Stage(0, kDualMode), 1}, {Stage(0, kToneP), 24.42065},
    {Stage(0, kToneN), 28.01637}, {Stage(0, kSatType), 2}, {Stage(1, kToneP), 40.99498},
    {Stage(1, kToneN), 1.0}, {Stage(1, kMix), 50.90415}, {Stage(2, kToneP), 21.9773},
    {Stage(2, kToneN), 1.0}, {Stage(2, kSatDrive), 24.29936}, {Stage(2, kSatPower), 1},
    {Stage(2, kMix), 50.76853}, {Stage(3, kTonePowerP), 0}, {Stage(3, kToneN), 1.0},
    {Stage(3, kSatDrive), 23.5828}, {Stage(3, kSatPower), 1}, {Stage(3, kSatType), 3},
    {Stage(3, kMix), 51.65008},
};
constexpr PresetValue kFront[] = {
    {kOSMode, 2}, {kMBCrossOverFreq2, 4154.18115}, {Stage(0, kInputVolume), 5.15892},
    {Stage(0, kMode), 3}, {Stage(0, kLinkCeilPN), 1}, {Stage(0, kCeilingP), -1.0},
    {Stage(0, kToneP), 25.0}, {Stage(0, kToneN), 80.432}, {Stage(0, kSatType), 2},
    {Stage(1, kToneP), 40.99498}, {Stage(1, kToneN), 1.0}, {Stage(1, kMix), 50.90415},
    {Stage(2, kToneP), 21.9773}, {Stage(2, kToneN), 1.0}, {Stage(2, kSatDrive), 24.29936},
    {Stage(2, kSatPower), 1}, {Stage(2, kMix), 50.76853}, {Stage(3, kTonePowerP), 0},
    {Stage(3, kToneN), 1.0}, {Stage(3, kSatDrive), 23.5828}, {Stage(3, kSatPower), 1},
    {Stage(3, kSatType), 3}, {Stage(3, kMix), 51.65008},
};
constexpr PresetValue kHardHit[] = {
    {kOSMode, 2}, {kFinisherMode, 1}, {kMBCrossOverFreq2, 4154.18115},
    {Stage(0, kInputVolume), 10.51877}, {Stage(0, kMode), 2}, {Stage(0, kDualMode), 1},
    {Stage(0, kLinkCeilPN), 1}, {Stage(0, kCeilingP), -1.0}, {Stage(0, kToneP), 61.8},
    {Stage(0, kToneN), 80.432}, {Stage(0, kSatType), 2}, {Stage(1, kToneP), 40.99498},
    {Stage(1, kToneN), 1.0}, {Stage(1, kMix), 50.90415}, {Stage(2, kToneP), 21.9773},
    {Stage(2, kToneN), 1.0}, {Stage(2, kSatDrive), 24.29936}, {Stage(2, kSatPower), 1},
    {Stage(2, kMix), 50.76853}, {Stage(3, kTonePowerP), 0}, {Stage(3, kToneN), 1.0},
    {Stage(3, kSatDrive), 23.5828}, {Stage(3, kSatPower), 1}, {Stage(3, kSatType), 3},
    {Stage(3, kMix), 51.65008},
};
constexpr PresetValue kMBMix[] = {
    {kEnableMultiBand, 1}, {kMBOutputVolume, 3.0}, {Stage(0, kToneP), 1.0}, {Stage(0, kToneN), 1.0},
    {Stage(1, kProcessingMode), 3}, {Stage(1, kOutputVolume), 4.57184},
    {Stage(1, kCeilingP), -13.98825}, {Stage(1, kToneP), 44.0}, {Stage(1, kToneN), 1.0},
    {Stage(1, kSatFeedback), 40.84392}, {Stage(1, kSatDrive), 28.6624}, {Stage(1, kSatPower), 1},
    {Stage(2, kOutputVolume), -9.14369}, {Stage(2, kCeilingP), -14.42767},
    {Stage(2, kToneP), 68.44335}, {Stage(2, kToneN), 1.0}, {Stage(2, kSatDrive), 45.14328},
    {Stage(2, kSatPower), 1}, {Stage(3, kOutputVolume), -6.53121}, {Stage(3, kTonePowerP), 0},
    {Stage(3, kToneN), 1.0},
};
constexpr PresetValue kSlam[] = {
    {kMBCrossOverFreq2, 4154.18115}, {Stage(0, kOutputVolume), 9.81103}, {Stage(0, kMode), 3},
    {Stage(0, kLinkCeilPN), 1}, {Stage(0, kCeilingP), -9.81103}, {Stage(0, kToneP), 50.25191},
    {Stage(0, kTonePowerN), 0}, {Stage(0, kSatFeedback), 20.78024}, {Stage(0, kSatDrive), 17.19744},
    {Stage(0, kSatPower), 1}, {Stage(0, kSatType), 1}, {Stage(1, kToneP), 40.99498},
    {Stage(1, kToneN), 1.0}, {Stage(1, kMix), 50.90415}, {Stage(2, kToneP), 21.9773},
    {Stage(2, kToneN), 1.0}, {Stage(2, kSatDrive), 24.29936}, {Stage(2, kSatPower), 1},
    {Stage(2, kMix), 50.76853}, {Stage(3, kTonePowerP), 0}, {Stage(3, kToneN), 1.0},
    {Stage(3, kSatDrive), 23.5828}, {Stage(3, kSatPower), 1}, {Stage(3, kSatType), 3},
    {Stage(3, kMix), 51.65008},
};
constexpr PresetValue kPush[] = {
    {kOSMode, 2}, {kDCBlockMode, 1}, {Stage(0, kOutputVolume), 3.0}, {Stage(0, kMode), 2},
    {Stage(0, kCeilingP), -3.0}, {Stage(0, kToneP), 25.0}, {Stage(0, kToneN), 1.0},
    {Stage(0, kSatFeedback), 20.0}, {Stage(0, kSatDrive), 15.0}, {Stage(0, kSatPower), 1},
    {Stage(0, kSatType), 1}, {Stage(1, kToneP), 1.0}, {Stage(1, kToneN), 1.0},
    {Stage(2, kToneP), 1.0}, {Stage(2, kToneN), 1.0}, {Stage(3, kToneP), 1.0},
    {Stage(3, kToneN), 1.0},
};
constexpr PresetValue kKaputt[] = {
    {kOSMode, 3}, {kDCBlockMode, 1}, {Stage(0, kMode), 4}, {Stage(0, kDualMode), 1},
    {Stage(0, kLinkCeilPN), 1}, {Stage(0, kCeilingP), -8.01402}, {Stage(0, kToneP), 100.0},
    {Stage(0, kAdvPA), 12.19675}, {Stage(0, kAdvPB), 70.72169}, {Stage(0, kAdvPC), 54.83188},
    {Stage(0, kAdvPD), 39.09886}, {Stage(0, kToneN), 100.0}, {Stage(0, kAdvNA), 68.21328},
    {Stage(0, kAdvNB), 42.83425}, {Stage(0, kAdvNC), 0.0}, {Stage(1, kToneP), 1.0},
    {Stage(1, kToneN), 1.0}, {Stage(2, kToneP), 1.0}, {Stage(2, kToneN), 1.0},
    {Stage(3, kToneP), 1.0}, {Stage(3, kToneN), 1.0},
};
constexpr PresetValue kMBDetails[] = {
    {kEnableMultiBand, 1}, {kMBOutputVolume, 3.36}, {Stage(0, kToneP), 1.0},
    {Stage(0, kToneN), 1.0}, {Stage(1, kOutputVolume), -6.0}, {Stage(1, kCeilingP), -15.67172},
    {Stage(1, kToneP), 1.0}, {Stage(1, kToneN), 1.0}, {Stage(2, kOutputVolume), -1.0},
    {Stage(2, kMode), 1}, {Stage(2, kCeilingP), -8.83432}, {Stage(2, kToneP), 69.76577},
    {Stage(2, kToneN), 1.0}, {Stage(2, kSatFeedback), 21.0}, {Stage(2, kSatDrive), 25.0},
    {Stage(2, kSatPower), 1}, {Stage(3, kOutputVolume), -3.0}, {Stage(3, kCeilingP), -11.53481},
    {Stage(3, kToneP), 1.0}, {Stage(3, kToneN), 1.0},
};
constexpr PresetValue kMoreVolume[] = {
    {kOSMode, 2}, {Stage(0, kInputVolume), -3.0}, {Stage(0, kOutputVolume), 3.0},
    {Stage(0, kMode), 3}, {Stage(0, kCeilingP), -3.0}, {Stage(0, kToneP), 20.0},
    {Stage(0, kToneN), 1.0}, {Stage(0, kSatFeedback), 1.0}, {Stage(0, kSatDrive), 15.0},
    {Stage(0, kSatPower), 1}, {Stage(0, kSatType), 1}, {Stage(1, kToneP), 1.0},
    {Stage(1, kToneN), 1.0}, {Stage(2, kToneP), 1.0}, {Stage(2, kToneN), 1.0},
    {Stage(3, kToneP), 1.0}, {Stage(3, kToneN), 1.0},
};

constexpr FactoryPreset kFactoryPresets[] = {
    {"Init", kGroupTop, {}},
    {"MB Tape", kGroupGeneral, kMBTape},
    {"MB Tube Drive", kGroupGeneral, kMBTubeDrive},
    {"Overdrive", kGroupGeneral, kOverdrive},
    {"Tape Saturation", kGroupGeneral, kTapeSaturation},
    {"Tube Saturation", kGroupGeneral, kTubeSaturation},
    {"Distortion", kGroupMaster, kDistortionMaster},
    {"Final Maximizer", kGroupMaster, kFinalMaximizer},
    {"Harcore", kGroupMaster, kHarcore},
    {"Hard Clip +3dB", kGroupMaster, kHardClipPlus3dB},
    {"Hard Drive", kGroupMaster, kHardDrive},
    {"Maximizer", kGroupMaster, kMaximizer},
    {"More Loudness", kGroupMaster, kMoreLoudness},
    {"Slight Touch", kGroupMaster, kSlightTouch},
    {"Soft Clip +3dB", kGroupMaster, kSoftClipPlus3dB},
    {"Soft", kGroupMaster, kSoft},
    {"Distortion", kGroupDrums, kDistortionDrums},
    {"Enhance", kGroupDrums, kEnhance},
    {"Front", kGroupDrums, kFront},
    {"Hard Hit", kGroupDrums, kHardHit},
    {"MB Mix", kGroupDrums, kMBMix},
    {"Slam", kGroupDrums, kSlam},
    {"Push", kGroupBass, kPush},
    {"Kaputt", kGroupGuitar, kKaputt},
    {"MB Details", kGroupGuitar, kMBDetails},
    {"More Volume", kGroupGuitar, kMoreVolume},
};

static_assert(std::size(kFactoryPresets) == kNumFactoryPresets);

} // namespace

std::span<const FactoryPreset> FactoryPresets() { return kFactoryPresets; }

/*
 * Holds each factory preset's values as a sparse constexpr list of (parameter index, plain value)
 * pairs and binds each list to a name and a menu group in one table. The function at the end
 * returns that table as a span. Parameters of the four clip stages are addressed through Stage,
 * which shifts a stage-0 identifier by whole blocks of kClip0StageParamCount, so one identifier
 * serves every stage. The table's order is the menu order, and a static_assert ties its length to
 * kNumFactoryPresets. All arrays have static storage, so the spans handed out stay valid for the
 * whole run.
 */
#include "FactoryPresetTable.h"

#include "ParamIds.h"

namespace {

// A stage's parameter, named by its stage-0 identifier.
constexpr int Stage(int stage, EParams stage0Param) { return stage0Param + kClipStageParamCount * stage; }

// Turns on multiband, sets only the upper crossover and lowers the multiband output by 6 dB.
// Stages 1-3 each get drive 20 with saturation power on and a mix near 50. Stage 3 alone also
// picks saturation type 3. Stage(3, kClip0SatType) resolves to kClip0SatType plus three times
// kClip0StageParamCount.
constexpr PresetValue kMBTape[] = {
    {kOSMode, 2}, {kEnableMultiBand, 1}, {kMBOutputVolume_dB, -6.0},
    {kMB1CrossOverFreq, 4154.18115}, {Stage(0, kClip0Tone_pct), 1.0},
    {Stage(0, kClip0ToneN_pct), 1.0}, {Stage(1, kClip0OutputVolume_dB), -5.35559},
    {Stage(1, kClip0TonePower), 0}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0SatDrive_pct), 20.0}, {Stage(1, kClip0SatPower), 1},
    {Stage(1, kClip0Mix_pct), 50.90415}, {Stage(2, kClip0OutputVolume_dB), -7.31495},
    {Stage(2, kClip0TonePower), 0}, {Stage(2, kClip0ToneN_pct), 1.0},
    {Stage(2, kClip0SatDrive_pct), 20.0}, {Stage(2, kClip0SatPower), 1},
    {Stage(2, kClip0Mix_pct), 50.76853}, {Stage(3, kClip0OutputVolume_dB), 2.22061},
    {Stage(3, kClip0TonePower), 0}, {Stage(3, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0SatDrive_pct), 20.0}, {Stage(3, kClip0SatPower), 1},
    {Stage(3, kClip0SatType), 3}, {Stage(3, kClip0Mix_pct), 51.65008},
};
// Unlike kMBTape, this sets both crossovers, kMB0 and kMB1. Stages 1-3 use saturation type 1, and
// their drive falls from band to band: 60.19, then 45.14, then 34.39.
constexpr PresetValue kMBTubeDrive[] = {
    {kOSMode, 2}, {kEnableMultiBand, 1}, {kMBOutputVolume_dB, -2.92123},
    {kMB0CrossOverFreq, 576.203}, {kMB1CrossOverFreq, 9643.07422}, {Stage(0, kClip0Tone_pct), 1.0},
    {Stage(0, kClip0ToneN_pct), 1.0}, {Stage(1, kClip0OutputVolume_dB), 1.43687},
    {Stage(1, kClip0TonePower), 0}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0SatDrive_pct), 60.19104}, {Stage(1, kClip0SatPower), 1},
    {Stage(1, kClip0SatType), 1}, {Stage(2, kClip0OutputVolume_dB), 3.2656},
    {Stage(2, kClip0TonePower), 0}, {Stage(2, kClip0ToneN_pct), 1.0},
    {Stage(2, kClip0SatDrive_pct), 45.14328}, {Stage(2, kClip0SatPower), 1},
    {Stage(2, kClip0SatType), 1}, {Stage(3, kClip0OutputVolume_dB), -2.61248},
    {Stage(3, kClip0TonePower), 0}, {Stage(3, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0SatDrive_pct), 34.39488}, {Stage(3, kClip0SatPower), 1},
    {Stage(3, kClip0SatType), 1},
};
// Lists neither kOSMode nor kEnableMultiBand. Stage 0 carries the clipping set-up. Its stage 1-3
// entries are the same run of values that kSlightTouch, kEnhance, kFront, kHardHit and kSlam
// repeat; each array is a separate copy, so a change to that run has to be made in every one of
// them.
constexpr PresetValue kOverdrive[] = {
    {kMB1CrossOverFreq, 4154.18115}, {Stage(0, kClip0InputVolume_dB), 2.88},
    {Stage(0, kClip0OutputVolume_dB), 2.0}, {Stage(0, kClip0Mode), 3},
    {Stage(0, kClip0DualMode), 1}, {Stage(0, kClip0LinkCeilPN_mode), 1},
    {Stage(0, kClip0Ceiling_dBFS), -3.0}, {Stage(0, kClip0Tone_pct), 19.25693},
    {Stage(0, kClip0ToneN_pct), 28.19646}, {Stage(0, kClip0SatType), 2},
    {Stage(1, kClip0Tone_pct), 40.99498}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0Mix_pct), 50.90415}, {Stage(2, kClip0Tone_pct), 21.9773},
    {Stage(2, kClip0ToneN_pct), 1.0}, {Stage(2, kClip0SatDrive_pct), 24.29936},
    {Stage(2, kClip0SatPower), 1}, {Stage(2, kClip0Mix_pct), 50.76853},
    {Stage(3, kClip0TonePower), 0}, {Stage(3, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0SatDrive_pct), 23.5828}, {Stage(3, kClip0SatPower), 1},
    {Stage(3, kClip0SatType), 3}, {Stage(3, kClip0Mix_pct), 51.65008},
};
// Matches kTubeSaturation entry for entry except for stage 0's saturation type, 4 here and 1
// there. Its stage 1-3 output volumes (-5.36, -7.31 and +2.22 dB) are the ones kMBTape uses,
// without kEnableMultiBand.
constexpr PresetValue kTapeSaturation[] = {
    {kOSMode, 2}, {kMBOutputVolume_dB, -6.0}, {kMB1CrossOverFreq, 4154.18115},
    {Stage(0, kClip0TonePower), 0}, {Stage(0, kClip0ToneN_pct), 1.0},
    {Stage(0, kClip0SatDrive_pct), 25.0}, {Stage(0, kClip0SatPower), 1},
    {Stage(0, kClip0SatType), 4}, {Stage(1, kClip0OutputVolume_dB), -5.35559},
    {Stage(1, kClip0Tone_pct), 40.99498}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0Mix_pct), 50.90415}, {Stage(2, kClip0OutputVolume_dB), -7.31495},
    {Stage(2, kClip0Tone_pct), 21.9773}, {Stage(2, kClip0ToneN_pct), 1.0},
    {Stage(2, kClip0SatDrive_pct), 24.29936}, {Stage(2, kClip0SatPower), 1},
    {Stage(2, kClip0Mix_pct), 50.76853}, {Stage(3, kClip0OutputVolume_dB), 2.22061},
    {Stage(3, kClip0TonePower), 0}, {Stage(3, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0SatDrive_pct), 23.5828}, {Stage(3, kClip0SatPower), 1},
    {Stage(3, kClip0SatType), 3}, {Stage(3, kClip0Mix_pct), 51.65008},
};
// The twin of kTapeSaturation, with stage 0's saturation type set to 1.
constexpr PresetValue kTubeSaturation[] = {
    {kOSMode, 2}, {kMBOutputVolume_dB, -6.0}, {kMB1CrossOverFreq, 4154.18115},
    {Stage(0, kClip0TonePower), 0}, {Stage(0, kClip0ToneN_pct), 1.0},
    {Stage(0, kClip0SatDrive_pct), 25.0}, {Stage(0, kClip0SatPower), 1},
    {Stage(0, kClip0SatType), 1}, {Stage(1, kClip0OutputVolume_dB), -5.35559},
    {Stage(1, kClip0Tone_pct), 40.99498}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0Mix_pct), 50.90415}, {Stage(2, kClip0OutputVolume_dB), -7.31495},
    {Stage(2, kClip0Tone_pct), 21.9773}, {Stage(2, kClip0ToneN_pct), 1.0},
    {Stage(2, kClip0SatDrive_pct), 24.29936}, {Stage(2, kClip0SatPower), 1},
    {Stage(2, kClip0Mix_pct), 50.76853}, {Stage(3, kClip0OutputVolume_dB), 2.22061},
    {Stage(3, kClip0TonePower), 0}, {Stage(3, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0SatDrive_pct), 23.5828}, {Stage(3, kClip0SatPower), 1},
    {Stage(3, kClip0SatType), 3}, {Stage(3, kClip0Mix_pct), 51.65008},
};
// Turns on DC blocking and uses oversampling index 3. Stage 0 is set to clip mode 2 with dual mode
// and linked ceilings at -12 dBFS, and its advanced A, C and D amounts are zeroed. Stages 1-3 get
// only the Tone/ToneN pair of 1.0 that most presets list for stages they leave otherwise alone.
constexpr PresetValue kDistortionMaster[] = {
    {kOSMode, 3}, {kDCBlock_mode, 1}, {Stage(0, kClip0Mode), 2}, {Stage(0, kClip0DualMode), 1},
    {Stage(0, kClip0LinkCeilPN_mode), 1}, {Stage(0, kClip0Ceiling_dBFS), -12.0},
    {Stage(0, kClip0Tone_pct), 25.0}, {Stage(0, kClip0AdvancedA_pct), 0.0},
    {Stage(0, kClip0AdvancedC_pct), 0.0}, {Stage(0, kClip0AdvancedD_pct), 0.0},
    {Stage(0, kClip0ToneN_pct), 75.0}, {Stage(1, kClip0Tone_pct), 1.0},
    {Stage(1, kClip0ToneN_pct), 1.0}, {Stage(2, kClip0Tone_pct), 1.0},
    {Stage(2, kClip0ToneN_pct), 1.0}, {Stage(3, kClip0Tone_pct), 1.0},
    {Stage(3, kClip0ToneN_pct), 1.0},
};
// Trims stage 0's input by 0.5 dB and its output by 0.2 dB, in clip mode 2.
constexpr PresetValue kFinalMaximizer[] = {
    {kOSMode, 3}, {Stage(0, kClip0InputVolume_dB), -0.5}, {Stage(0, kClip0OutputVolume_dB), -0.2},
    {Stage(0, kClip0Mode), 2}, {Stage(0, kClip0Tone_pct), 12.7}, {Stage(0, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0Tone_pct), 1.0}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(2, kClip0Tone_pct), 1.0}, {Stage(2, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0Tone_pct), 1.0}, {Stage(3, kClip0ToneN_pct), 1.0},
};
// Clip mode 3 with an -18 dBFS ceiling, the lowest ceiling in the table, and stage 0 tone at 84.
constexpr PresetValue kHarcore[] = {
    {kOSMode, 3}, {Stage(0, kClip0Mode), 3}, {Stage(0, kClip0Ceiling_dBFS), -18.0},
    {Stage(0, kClip0Tone_pct), 84.0}, {Stage(0, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0Tone_pct), 1.0}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(2, kClip0Tone_pct), 1.0}, {Stage(2, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0Tone_pct), 1.0}, {Stage(3, kClip0ToneN_pct), 1.0},
};
// Raises stage 0's input by 3 dB and trims its output by 0.1 dB. Stage 0's tone is 0.1, the
// smallest tone value listed anywhere.
constexpr PresetValue kHardClipPlus3dB[] = {
    {kOSMode, 2}, {Stage(0, kClip0InputVolume_dB), 3.0}, {Stage(0, kClip0OutputVolume_dB), -0.1},
    {Stage(0, kClip0Tone_pct), 0.1}, {Stage(0, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0Tone_pct), 1.0}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(2, kClip0Tone_pct), 1.0}, {Stage(2, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0Tone_pct), 1.0}, {Stage(3, kClip0ToneN_pct), 1.0},
};
// Lists no clip mode; it sets only a -12 dBFS ceiling and a stage 0 tone of 60.
constexpr PresetValue kHardDrive[] = {
    {kOSMode, 3}, {Stage(0, kClip0Ceiling_dBFS), -12.0}, {Stage(0, kClip0Tone_pct), 60.0},
    {Stage(0, kClip0ToneN_pct), 1.0}, {Stage(1, kClip0Tone_pct), 1.0},
    {Stage(1, kClip0ToneN_pct), 1.0}, {Stage(2, kClip0Tone_pct), 1.0},
    {Stage(2, kClip0ToneN_pct), 1.0}, {Stage(3, kClip0Tone_pct), 1.0},
    {Stage(3, kClip0ToneN_pct), 1.0},
};
// Lists no kOSMode. Like kDistortionMaster it uses clip mode 2 with tone 25 and zeroed advanced A,
// C and D, but it has no dual mode, ceiling link or DC block.
constexpr PresetValue kMaximizer[] = {
    {Stage(0, kClip0Mode), 2}, {Stage(0, kClip0Tone_pct), 25.0},
    {Stage(0, kClip0AdvancedA_pct), 0.0}, {Stage(0, kClip0AdvancedC_pct), 0.0},
    {Stage(0, kClip0AdvancedD_pct), 0.0}, {Stage(0, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0Tone_pct), 1.0}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(2, kClip0Tone_pct), 1.0}, {Stage(2, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0Tone_pct), 1.0}, {Stage(3, kClip0ToneN_pct), 1.0},
};
// Clip mode 1 with a ceiling of +3 dBFS, the only ceiling above zero in the table.
constexpr PresetValue kMoreLoudness[] = {
    {kOSMode, 3}, {Stage(0, kClip0Mode), 1}, {Stage(0, kClip0Ceiling_dBFS), 3.0},
    {Stage(0, kClip0Tone_pct), 50.0}, {Stage(0, kClip0AdvancedA_pct), 0.0},
    {Stage(0, kClip0AdvancedC_pct), 0.0}, {Stage(0, kClip0AdvancedD_pct), 0.0},
    {Stage(0, kClip0ToneN_pct), 1.0}, {Stage(1, kClip0Tone_pct), 1.0},
    {Stage(1, kClip0ToneN_pct), 1.0}, {Stage(2, kClip0Tone_pct), 1.0},
    {Stage(2, kClip0ToneN_pct), 1.0}, {Stage(3, kClip0Tone_pct), 1.0},
    {Stage(3, kClip0ToneN_pct), 1.0},
};
constexpr PresetValue kSlightTouch[] = {
    {kOSMode, 2}, {kMB1CrossOverFreq, 4154.18115}, {Stage(0, kClip0OutputVolume_dB), 2.0},
    {Stage(0, kClip0Mode), 3}, {Stage(0, kClip0LinkCeilPN_mode), 1},
    {Stage(0, kClip0Ceiling_dBFS), -3.0}, {Stage(0, kClip0Tone_pct), 10.0},
    {Stage(0, kClip0ToneN_pct), 80.432}, {Stage(0, kClip0SatType), 2},
    {Stage(1, kClip0Tone_pct), 40.99498}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0Mix_pct), 50.90415}, {Stage(2, kClip0Tone_pct), 21.9773},
    {Stage(2, kClip0ToneN_pct), 1.0}, {Stage(2, kClip0SatDrive_pct), 24.29936},
    {Stage(2, kClip0SatPower), 1}, {Stage(2, kClip0Mix_pct), 50.76853},
    {Stage(3, kClip0TonePower), 0}, {Stage(3, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0SatDrive_pct), 23.5828}, {Stage(3, kClip0SatPower), 1},
    {Stage(3, kClip0SatType), 3}, {Stage(3, kClip0Mix_pct), 51.65008},
};
// The clip mode 1 counterpart of kHardClipPlus3dB: +3 dB input, with stage 0 tone at its full 100.
constexpr PresetValue kSoftClipPlus3dB[] = {
    {kOSMode, 3}, {Stage(0, kClip0InputVolume_dB), 3.0}, {Stage(0, kClip0Mode), 1},
    {Stage(0, kClip0Tone_pct), 100.0}, {Stage(0, kClip0AdvancedA_pct), 0.0},
    {Stage(0, kClip0AdvancedC_pct), 0.0}, {Stage(0, kClip0AdvancedD_pct), 0.0},
    {Stage(0, kClip0ToneN_pct), 1.0}, {Stage(1, kClip0Tone_pct), 1.0},
    {Stage(1, kClip0ToneN_pct), 1.0}, {Stage(2, kClip0Tone_pct), 1.0},
    {Stage(2, kClip0ToneN_pct), 1.0}, {Stage(3, kClip0Tone_pct), 1.0},
    {Stage(3, kClip0ToneN_pct), 1.0},
};
// Clip mode 1 with a 0.1 dB output trim.
constexpr PresetValue kSoft[] = {
    {kOSMode, 3}, {Stage(0, kClip0OutputVolume_dB), -0.1}, {Stage(0, kClip0Mode), 1},
    {Stage(0, kClip0Tone_pct), 68.10958}, {Stage(0, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0Tone_pct), 1.0}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(2, kClip0Tone_pct), 1.0}, {Stage(2, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0Tone_pct), 1.0}, {Stage(3, kClip0ToneN_pct), 1.0},
};
// Clip mode 4 with every advanced amount of both halves set, A-D and NA-ND. kKaputt starts from
// the same A and B values.
constexpr PresetValue kDistortionDrums[] = {
    {kOSMode, 3}, {kDCBlock_mode, 1}, {Stage(0, kClip0Mode), 4}, {Stage(0, kClip0DualMode), 1},
    {Stage(0, kClip0LinkCeilPN_mode), 1}, {Stage(0, kClip0Ceiling_dBFS), -6.0},
    {Stage(0, kClip0Tone_pct), 100.0}, {Stage(0, kClip0AdvancedA_pct), 12.19675},
    {Stage(0, kClip0AdvancedB_pct), 70.72169}, {Stage(0, kClip0AdvancedC_pct), 60.98372},
    {Stage(0, kClip0AdvancedD_pct), 32.06672}, {Stage(0, kClip0ToneN_pct), 100.0},
    {Stage(0, kClip0AdvancedNA_pct), 61.61444}, {Stage(0, kClip0AdvancedNB_pct), 44.23176},
    {Stage(0, kClip0AdvancedNC_pct), 23.71469}, {Stage(0, kClip0AdvancedND_pct), 47.02019},
    {Stage(1, kClip0Tone_pct), 1.0}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(2, kClip0Tone_pct), 1.0}, {Stage(2, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0Tone_pct), 1.0}, {Stage(3, kClip0ToneN_pct), 1.0},
};
// Dual mode without the ceiling link, and 4.24 dB more input into stage 0.
constexpr PresetValue kEnhance[] = {
    {kOSMode, 2}, {kMB1CrossOverFreq, 4154.18115}, {Stage(0, kClip0InputVolume_dB), 4.23667},
    {Stage(0, kClip0Mode), 2}, {Stage(0, kClip0DualMode), 1}, {Stage(0, kClip0Tone_pct), 24.42065},
    {Stage(0, kClip0ToneN_pct), 28.01637}, {Stage(0, kClip0SatType), 2},
    {Stage(1, kClip0Tone_pct), 40.99498}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0Mix_pct), 50.90415}, {Stage(2, kClip0Tone_pct), 21.9773},
    {Stage(2, kClip0ToneN_pct), 1.0}, {Stage(2, kClip0SatDrive_pct), 24.29936},
    {Stage(2, kClip0SatPower), 1}, {Stage(2, kClip0Mix_pct), 50.76853},
    {Stage(3, kClip0TonePower), 0}, {Stage(3, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0SatDrive_pct), 23.5828}, {Stage(3, kClip0SatPower), 1},
    {Stage(3, kClip0SatType), 3}, {Stage(3, kClip0Mix_pct), 51.65008},
};
// Linked ceilings at -1 dBFS with 5.16 dB more input.
constexpr PresetValue kFront[] = {
    {kOSMode, 2}, {kMB1CrossOverFreq, 4154.18115}, {Stage(0, kClip0InputVolume_dB), 5.15892},
    {Stage(0, kClip0Mode), 3}, {Stage(0, kClip0LinkCeilPN_mode), 1},
    {Stage(0, kClip0Ceiling_dBFS), -1.0}, {Stage(0, kClip0Tone_pct), 25.0},
    {Stage(0, kClip0ToneN_pct), 80.432}, {Stage(0, kClip0SatType), 2},
    {Stage(1, kClip0Tone_pct), 40.99498}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0Mix_pct), 50.90415}, {Stage(2, kClip0Tone_pct), 21.9773},
    {Stage(2, kClip0ToneN_pct), 1.0}, {Stage(2, kClip0SatDrive_pct), 24.29936},
    {Stage(2, kClip0SatPower), 1}, {Stage(2, kClip0Mix_pct), 50.76853},
    {Stage(3, kClip0TonePower), 0}, {Stage(3, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0SatDrive_pct), 23.5828}, {Stage(3, kClip0SatPower), 1},
    {Stage(3, kClip0SatType), 3}, {Stage(3, kClip0Mix_pct), 51.65008},
};
// The only preset that sets kFinisher_Mode. It also drives stage 0 hardest, at +10.52 dB input.
constexpr PresetValue kHardHit[] = {
    {kOSMode, 2}, {kFinisher_Mode, 1}, {kMB1CrossOverFreq, 4154.18115},
    {Stage(0, kClip0InputVolume_dB), 10.51877}, {Stage(0, kClip0Mode), 2},
    {Stage(0, kClip0DualMode), 1}, {Stage(0, kClip0LinkCeilPN_mode), 1},
    {Stage(0, kClip0Ceiling_dBFS), -1.0}, {Stage(0, kClip0Tone_pct), 61.8},
    {Stage(0, kClip0ToneN_pct), 80.432}, {Stage(0, kClip0SatType), 2},
    {Stage(1, kClip0Tone_pct), 40.99498}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0Mix_pct), 50.90415}, {Stage(2, kClip0Tone_pct), 21.9773},
    {Stage(2, kClip0ToneN_pct), 1.0}, {Stage(2, kClip0SatDrive_pct), 24.29936},
    {Stage(2, kClip0SatPower), 1}, {Stage(2, kClip0Mix_pct), 50.76853},
    {Stage(3, kClip0TonePower), 0}, {Stage(3, kClip0ToneN_pct), 1.0},
    {Stage(3, kClip0SatDrive_pct), 23.5828}, {Stage(3, kClip0SatPower), 1},
    {Stage(3, kClip0SatType), 3}, {Stage(3, kClip0Mix_pct), 51.65008},
};
// Lists no kOSMode. It is the only preset that sets a stage's processing mode (stage 1, to 3).
// Stage 0 keeps only the Tone/ToneN pair, while stages 1-3 carry their own ceilings and output
// levels.
constexpr PresetValue kMBMix[] = {
    {kEnableMultiBand, 1}, {kMBOutputVolume_dB, 3.0}, {Stage(0, kClip0Tone_pct), 1.0},
    {Stage(0, kClip0ToneN_pct), 1.0}, {Stage(1, kClip0ProcessingMode), 3},
    {Stage(1, kClip0OutputVolume_dB), 4.57184}, {Stage(1, kClip0Ceiling_dBFS), -13.98825},
    {Stage(1, kClip0Tone_pct), 44.0}, {Stage(1, kClip0ToneN_pct), 1.0},
    {Stage(1, kClip0SatFeedback_pct), 40.84392}, {Stage(1, kClip0SatDrive_pct), 28.6624},
    {Stage(1, kClip0SatPower), 1}, {Stage(2, kClip0OutputVolume_dB), -9.14369},
    {Stage(2, kClip0Ceiling_dBFS), -14.42767}, {Stage(2, kClip0Tone_pct), 68.44335},
    {Stage(2, kClip0ToneN_pct), 1.0}, {Stage(2, kClip0SatDrive_pct), 45.14328},
    {Stage(2, kClip0SatPower), 1}, {Stage(3, kClip0OutputVolume_dB), -6.53121},
    {Stage(3, kClip0TonePower), 0}, {Stage(3, kClip0ToneN_pct), 1.0},
};
// Lists no kOSMode. Stage 0's output of +9.81103 dB is exactly the negative of its -9.81103 dBFS
// ceiling. It is the only preset that sets a ToneNPower entry (to 0).
constexpr PresetValue kSlam[] = {
    {kMB1CrossOverFreq, 4154.18115}, {Stage(0, kClip0OutputVolume_dB), 9.81103},
    {Stage(0, kClip0Mode), 3}, {Stage(0, kClip0LinkCeilPN_mode), 1},
    {Stage(0, kClip0Ceiling_dBFS), -9.81103}, {Stage(0, kClip0Tone_pct), 50.25191},
    {Stage(0, kClip0ToneNPower), 0}, {Stage(0, kClip0SatFeedback_pct), 20.78024},
    {Stage(0, kClip0SatDrive_pct), 17.19744}, {Stage(0, kClip0SatPower), 1},
    {Stage(0, kClip0SatType), 1}, {Stage(1, kClip0Tone_pct), 40.99498},
    {Stage(1, kClip0ToneN_pct), 1.0}, {Stage(1, kClip0Mix_pct), 50.90415},
    {Stage(2, kClip0Tone_pct), 21.9773}, {Stage(2, kClip0ToneN_pct), 1.0},
    {Stage(2, kClip0SatDrive_pct), 24.29936}, {Stage(2, kClip0SatPower), 1},
    {Stage(2, kClip0Mix_pct), 50.76853}, {Stage(3, kClip0TonePower), 0},
    {Stage(3, kClip0ToneN_pct), 1.0}, {Stage(3, kClip0SatDrive_pct), 23.5828},
    {Stage(3, kClip0SatPower), 1}, {Stage(3, kClip0SatType), 3},
    {Stage(3, kClip0Mix_pct), 51.65008},
};
// Turns on DC blocking. Stage 0 pairs clip mode 2 at a -3 dBFS ceiling with light saturation:
// feedback 20, drive 15, type 1.
constexpr PresetValue kPush[] = {
    {kOSMode, 2}, {kDCBlock_mode, 1}, {Stage(0, kClip0OutputVolume_dB), 3.0},
    {Stage(0, kClip0Mode), 2}, {Stage(0, kClip0Ceiling_dBFS), -3.0},
    {Stage(0, kClip0Tone_pct), 25.0}, {Stage(0, kClip0ToneN_pct), 1.0},
    {Stage(0, kClip0SatFeedback_pct), 20.0}, {Stage(0, kClip0SatDrive_pct), 15.0},
    {Stage(0, kClip0SatPower), 1}, {Stage(0, kClip0SatType), 1}, {Stage(1, kClip0Tone_pct), 1.0},
    {Stage(1, kClip0ToneN_pct), 1.0}, {Stage(2, kClip0Tone_pct), 1.0},
    {Stage(2, kClip0ToneN_pct), 1.0}, {Stage(3, kClip0Tone_pct), 1.0},
    {Stage(3, kClip0ToneN_pct), 1.0},
};
// A variant of kDistortionDrums: the ceiling is -8.01 dBFS, C, D, NA and NB differ, NC is 0.0 and
// ND is not listed.
constexpr PresetValue kKaputt[] = {
    {kOSMode, 3}, {kDCBlock_mode, 1}, {Stage(0, kClip0Mode), 4}, {Stage(0, kClip0DualMode), 1},
    {Stage(0, kClip0LinkCeilPN_mode), 1}, {Stage(0, kClip0Ceiling_dBFS), -8.01402},
    {Stage(0, kClip0Tone_pct), 100.0}, {Stage(0, kClip0AdvancedA_pct), 12.19675},
    {Stage(0, kClip0AdvancedB_pct), 70.72169}, {Stage(0, kClip0AdvancedC_pct), 54.83188},
    {Stage(0, kClip0AdvancedD_pct), 39.09886}, {Stage(0, kClip0ToneN_pct), 100.0},
    {Stage(0, kClip0AdvancedNA_pct), 68.21328}, {Stage(0, kClip0AdvancedNB_pct), 42.83425},
    {Stage(0, kClip0AdvancedNC_pct), 0.0}, {Stage(1, kClip0Tone_pct), 1.0},
    {Stage(1, kClip0ToneN_pct), 1.0}, {Stage(2, kClip0Tone_pct), 1.0},
    {Stage(2, kClip0ToneN_pct), 1.0}, {Stage(3, kClip0Tone_pct), 1.0},
    {Stage(3, kClip0ToneN_pct), 1.0},
};
// Lists no kOSMode. It sets a ceiling on each of bands 1-3, but only band 2 gets a clip mode, tone
// and saturation.
constexpr PresetValue kMBDetails[] = {
    {kEnableMultiBand, 1}, {kMBOutputVolume_dB, 3.36}, {Stage(0, kClip0Tone_pct), 1.0},
    {Stage(0, kClip0ToneN_pct), 1.0}, {Stage(1, kClip0OutputVolume_dB), -6.0},
    {Stage(1, kClip0Ceiling_dBFS), -15.67172}, {Stage(1, kClip0Tone_pct), 1.0},
    {Stage(1, kClip0ToneN_pct), 1.0}, {Stage(2, kClip0OutputVolume_dB), -1.0},
    {Stage(2, kClip0Mode), 1}, {Stage(2, kClip0Ceiling_dBFS), -8.83432},
    {Stage(2, kClip0Tone_pct), 69.76577}, {Stage(2, kClip0ToneN_pct), 1.0},
    {Stage(2, kClip0SatFeedback_pct), 21.0}, {Stage(2, kClip0SatDrive_pct), 25.0},
    {Stage(2, kClip0SatPower), 1}, {Stage(3, kClip0OutputVolume_dB), -3.0},
    {Stage(3, kClip0Ceiling_dBFS), -11.53481}, {Stage(3, kClip0Tone_pct), 1.0},
    {Stage(3, kClip0ToneN_pct), 1.0},
};
// Cuts stage 0's input by 3 dB and raises its output by 3 dB around a -3 dBFS ceiling in clip mode
// 3.
constexpr PresetValue kMoreVolume[] = {
    {kOSMode, 2}, {Stage(0, kClip0InputVolume_dB), -3.0}, {Stage(0, kClip0OutputVolume_dB), 3.0},
    {Stage(0, kClip0Mode), 3}, {Stage(0, kClip0Ceiling_dBFS), -3.0},
    {Stage(0, kClip0Tone_pct), 20.0}, {Stage(0, kClip0ToneN_pct), 1.0},
    {Stage(0, kClip0SatFeedback_pct), 1.0}, {Stage(0, kClip0SatDrive_pct), 15.0},
    {Stage(0, kClip0SatPower), 1}, {Stage(0, kClip0SatType), 1}, {Stage(1, kClip0Tone_pct), 1.0},
    {Stage(1, kClip0ToneN_pct), 1.0}, {Stage(2, kClip0Tone_pct), 1.0},
    {Stage(2, kClip0ToneN_pct), 1.0}, {Stage(3, kClip0Tone_pct), 1.0},
    {Stage(3, kClip0ToneN_pct), 1.0},
};

// Entries are grouped in ascending group order, matching kPresetGroupNames: 1 Top, 5 General, 10
// Master, 6 Drums, 1 Bass and 3 Guitar, 26 in all. "Init" has an empty value span, so it lists
// nothing. Names are not unique ("Distortion" appears in Master and in Drums), so a preset is
// identified by its position or by group and name together.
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

// Adding or removing a row without changing kNumFactoryPresets in the header stops the build here.
static_assert(std::size(kFactoryPresets) == kNumFactoryPresets);

} // namespace

// The array converts to a dynamic-extent span over static storage, so callers may keep it.
std::span<const FactoryPreset> FactoryPresets() { return kFactoryPresets; }

#include "ParamTable.h"

#include <cstdio>
#include <initializer_list>

#include "ParamIds.h"
#include "SettingsMirror.h"

namespace {

using iplug::IParam;

constexpr int kNoAutomation = IParam::kFlagCannotAutomate;
constexpr int kSigned = IParam::kFlagSignDisplay;

struct EnumRow {
  int index;
  const char* name;
  const char* group;
  int flags;
  std::initializer_list<const char*> texts;
};

struct DoubleRow {
  int index;
  const char* name;
  const char* group;
  double min, max, step;
  const char* unit;
  int flags;
  bool powerCurve;
};

struct StageEnumRow {
  int offset;
  const char* suffix;
  std::initializer_list<const char*> texts;
};

struct StageDoubleRow {
  int offset;
  const char* suffix;
  double min, max, step;
  const char* unit;
  int flags;
};

const std::initializer_list<const char*> kOffOn = {"Off", "On"};
const std::initializer_list<const char*> kOSFactors = {"Off", "2x", "4x", "8x", "16x", "32x", "64x", "128x", "256x"};

const EnumRow kGlobalEnums[] = {
  {kTooltips_mode, "Toggle tooltips", "GUI", kNoAutomation, kOffOn},
  {kAutoUpdateCheck_mode, "Auto update check", "GUI", kNoAutomation, kOffOn},
  {kParamAB, "Parameter AB", "Processing", kNoAutomation, {"A", "B"}},
  {kOSMode, "OS mode", "Processing", kNoAutomation, kOSFactors},
  {kOSOfflineMode, "OS offline mode", "Processing", kNoAutomation,
   {"1:1", "Off", "2x", "4x", "8x", "16x", "32x", "64x", "128x", "256x"}},
  {kSmartSilence_mode, "Smart silence processing mode", "Processing", kNoAutomation, kOffOn},
  {kBypass_mode, "Bypass mode", "Processing", 0, kOffOn},
  {kFinisher_Mode, "Finisher mode", "Processing", 0, kOffOn},
  {kDCBlock_mode, "DC Block mode", "Processing", 0, kOffOn},
  {kDeltaClip_mode, "Delta clip mode", "Processing", 0, kOffOn},
  {kDelta_mode, "Delta mode", "Processing", 0, kOffOn},
  {kMonitor_mode, "Monitor mode", "Processing", kNoAutomation, kOffOn},
  {kDAWSync_mode, "DAW sync mode", "GUI", kNoAutomation, kOffOn},
  {kEnableMultiBand, "Enable MB", "Processing", kNoAutomation, kOffOn},
  {kMBFilterSlope_mode, "MB filter slope", "Processing", kNoAutomation, {"24 dB/Oct", "48 dB/Oct"}},
  {kMBLP_mode, "MB linearphase mode", "Processing", kNoAutomation, kOffOn},
  {kPeakDisplayScale_mode, "Peak display meter scale", "Peak display", kNoAutomation,
   {"-12dB", "-18dB", "-24dB", "-36dB", "-48dB", "-72dB", "-96dB"}},
  {kPeakDisplaySpeed_mode, "Peak display speed", "Peak display", kNoAutomation,
   {"2ms", "5ms", "10ms", "20ms", "50ms", "100ms", "infinite"}},
  {kPeakDisplayPause_mode, "Peak display pause", "Peak display", kNoAutomation, kOffOn},
  {kDisableDisplayAnimations, "Disable display animations", "GUI", kNoAutomation, kOffOn},
  {kDisableMeterAnimations, "Disable meter animations", "GUI", kNoAutomation, kOffOn},
  {kDisableResponseAnimations, "Disable response animations", "GUI", kNoAutomation, kOffOn},
  {kInfoView_mode, "Info view mode", "GUI", kNoAutomation, {"Loudness info", "Sat/Clip info"}},
  {kActiveBand, "Active band", "GUI", kNoAutomation, {"Band 0", "Band 1", "Band 2"}},
  {kBigView_mode, "Big view mode", "GUI", kNoAutomation, {"Peak", "Spectrum", "Clip response"}},
};

const DoubleRow kGlobalDoubles[] = {
  {kGUIScale, "GUI scale", "GUI", 1.0, 3.0, 0.01, "", kNoAutomation, false},
  {kMBOutputVolume_dB, "MB output volume", "Processing", -24.0, 24.0, 0.01, "dB", kSigned, false},
  {kMB0CrossOverFreq, "MB co freq 1", "Processing", 10.0, 20000.0, 1.0, "Hz", kSigned, true},
  {kMB1CrossOverFreq, "MB co freq 2", "Processing", 10.0, 20000.0, 1.0, "Hz", kSigned, true},
  {kMBCeil_dBFS, "MB ceil", "Processing", -48.0, 6.0, 0.01, "dBFS", kSigned, false},
};

const StageEnumRow kStageEnums[] = {
  {0, "active", kOffOn},
  {1, "processing mode", {"Stereo", "Left", "Right", "Mid", "Side"}},
  {4, "mode", {"Tanh", "Sin", "Exp", "Clip Pro", "Clip Adv"}},
  {5, "dual mode", kOffOn},
  {6, "link ceilPN mode", kOffOn},
  {7, "link tonePN mode", kOffOn},
  {10, "power P", kOffOn},
  {17, "power N", kOffOn},
  {24, "sat power", kOffOn},
  {25, "sat type", {"Tube clean", "Tube warm", "Tube dirty", "Tape clean", "Tape warm", "Tape dirty"}},
  {26, "unity gain", kOffOn},
  {28, "solo", kOffOn},
  {29, "mute", kOffOn},
};

const StageDoubleRow kStageDoubles[] = {
  {2, "input volume", -24.0, 24.0, 0.01, "dB", kSigned},
  {3, "output volume", -24.0, 24.0, 0.01, "dB", kSigned},
  {8, "ceiling P", -48.0, 6.0, 0.01, "dBFS", kSigned},
  {9, "tone P", 0.0, 100.0, 0.1, "%", 0},
  {11, "adv PA", 0.0, 100.0, 0.1, "%", 0},
  {12, "adv PB", 0.0, 100.0, 0.1, "%", 0},
  {13, "adv PC", 0.0, 100.0, 0.1, "%", 0},
  {14, "adv PD", 0.0, 100.0, 0.1, "%", 0},
  {15, "ceiling N", -48.0, 6.0, 0.01, "dBFS", kSigned},
  {16, "tone N", 0.0, 100.0, 0.1, "%", 0},
  {18, "adv NA", 0.0, 100.0, 0.1, "%", 0},
  {19, "adv NB", 0.0, 100.0, 0.1, "%", 0},
  {20, "adv NC", 0.0, 100.0, 0.1, "%", 0},
  {21, "adv ND", 0.0, 100.0, 0.1, "%", 0},
  {22, "sat feedback", 0.0, 100.0, 0.1, "%", 0},
  {23, "sat drive", 0.0, 100.0, 0.1, "%", 0},
  {27, "mix", 0.0, 100.0, 0.1, "%", 0},
};

const char* const kStageGroups[kNumClipStages] = {"Clip0", "Clip1", "Clip2", "Clip3"};

void DeclareEnum(IParam& param, const char* name, double defaultValue, int flags, const char* group,
                 std::initializer_list<const char*> texts) {
  param.DeclareEnum(name, static_cast<int>(defaultValue), static_cast<int>(texts.size()), "", flags, group);
  int value = 0;
  for (const char* text : texts) param.SetDisplayText(value++, text);
}

} // namespace

void InitClipStageParams(iplug::IPluginBase& plug, GlobalSettings& settings, int stage, int base) {
  const char* group = kStageGroups[stage];
  char name[64];
  for (const auto& row : kStageEnums) {
    const int idx = kClipStageBase + base + row.offset;
    std::snprintf(name, sizeof name, "%s %s", group, row.suffix);
    DeclareEnum(*plug.GetParam(idx), name, MirrorFieldOf(settings, idx).Get(), 0, group, row.texts);
  }
  for (const auto& row : kStageDoubles) {
    const int idx = kClipStageBase + base + row.offset;
    std::snprintf(name, sizeof name, "%s %s", group, row.suffix);
    IParam& param = *plug.GetParam(idx);
    param.Declare(name, MirrorFieldOf(settings, idx).Get(), row.min, row.max, row.step, row.unit, row.flags, group);
    if (row.offset == kClipMixOffset) {
      param.SetDisplayText(0.0, "Dry");
      param.SetDisplayText(100.0, "Wet");
    }
  }
}

void DeclareAllParams(iplug::IPluginBase& plug, GlobalSettings& settings) {
  for (const auto& row : kGlobalDoubles) {
    const double defaultValue = MirrorFieldOf(settings, row.index).Get();
    IParam& param = *plug.GetParam(row.index);
    if (row.powerCurve)
      param.Declare(row.name, defaultValue, row.min, row.max, row.step, row.unit, row.flags, row.group,
                    IParam::ShapePowCurve(4.0));
    else
      param.Declare(row.name, defaultValue, row.min, row.max, row.step, row.unit, row.flags, row.group);
  }
  for (const auto& row : kGlobalEnums)
    DeclareEnum(*plug.GetParam(row.index), row.name, MirrorFieldOf(settings, row.index).Get(), row.flags,
                row.group, row.texts);
  for (int stage = 0; stage < kNumClipStages; ++stage)
    InitClipStageParams(plug, settings, stage, kClipStageParamCount * stage);
}

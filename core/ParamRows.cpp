/*
 * Builds the 150 parameter rows at compile time from two tables. One table holds a row per global
 * setting or display option. The other holds a description of each stage parameter, which is
 * stamped out for the four clip stages with composed names, keys, indices and key positions.
 * MakeParamRows puts each row at its own index. The static_asserts then check that every index is
 * filled once, that each row has one mirror of the right scope and type, that the keys fill the
 * key table exactly, and that names are unique. ParamRows and ParamRowOf only hand out the
 * finished array.
 */
#include "ParamRow.h"

#include <array>
#include <cstddef>

#include "ParamKeyTable.h"

namespace ferrolith {

namespace {

using namespace param_kind;
using G = GlobalSettings;
using S = ClipStageSettings;

// These spell out GlobalRow::automatable so each table entry reads as words. ParamRow::Flags turns
// false into the platform's cannot-automate flag.
constexpr bool kHostCannotAutomate = false;
constexpr bool kHostAutomates = true;

// A key's text and its entry in ParamKeyTable travel together. kNoKey pairs the empty key with -1,
// and KeysFillTheKeyTable rejects any row that sets one without the other.
struct KeyAt {
  const char* key;
  int position; // entry in ParamKeyTable
};
constexpr KeyAt kNoKey{"", -1};

// ParamKeyTable: kOSMode and kOSOfflineMode, then the four stage blocks, then the multiband and
// output switches.
constexpr int kLeadingKeyCount = 2;
// The trailing keys start after the two leading keys and the four stage blocks: 2 + 4 * 30 = 122.
// The ten trailing global keys take positions 122 to 131.
constexpr int kTrailingKeys = kLeadingKeyCount + kNumClipStages * kClipStageParamCount;

constexpr const char* kOSFactorLabels[] = {"Off", "2x", "4x", "8x", "16x", "32x", "64x", "128x", "256x"};
// The offline list puts "1:1" at 0, so each factor sits one value higher than in the realtime
// list. For example, 2x is value 1 of OS mode but value 2 of OS offline mode, and the maxima are 8
// and 9.
constexpr const char* kOSOfflineLabels[] = {"1:1", "Off", "2x", "4x", "8x", "16x", "32x", "64x", "128x", "256x"};
constexpr const char* kABLabels[] = {"A", "B"};
constexpr const char* kFilterSlopeLabels[] = {"24 dB/Oct", "48 dB/Oct"};
// Enumeration takes its maximum from the label count, so adding or removing a label changes the
// parameter's range: seven labels give the values 0 to 6.
constexpr const char* kPeakScaleLabels[] = {"-12dB", "-18dB", "-24dB", "-36dB", "-48dB", "-72dB", "-96dB"};
constexpr const char* kPeakSpeedLabels[] = {"2ms", "5ms", "10ms", "20ms", "50ms", "100ms", "infinite"};
constexpr const char* kInfoViewLabels[] = {"Loudness info", "Sat/Clip info"};
constexpr const char* kActiveBandLabels[] = {"Band 0", "Band 1", "Band 2"};
constexpr const char* kBigViewLabels[] = {"Peak", "Spectrum", "Clip response"};
constexpr const char* kProcessingModeLabels[] = {"Stereo", "Left", "Right", "Mid", "Side"};
constexpr const char* kClipModeLabels[] = {"Tanh", "Sin", "Exp", "Clip Pro", "Clip Adv"};
constexpr const char* kSatTypeLabels[] = {"Tube clean", "Tube warm", "Tube dirty",
                                          "Tape clean", "Tape warm", "Tape dirty"};

// kGlobalRows initialises these fields by position, so reordering the members shifts the meaning
// of every entry in the table.
struct GlobalRow {
  EParams id;
  const char* name;
  const char* group;
  ParamKind kind;
  bool automatable;
  KeyAt key;
  MirrorMember<G> mirror;
  unsigned effects;
};

// These are shorthands for the effect mixes that several rows share.
constexpr unsigned kProcessingAndGUI = kEffectSound | kEffectUpdateGUI;
constexpr unsigned kPeakResetAndGUI = kEffectPeakDisplayReset | kEffectUpdateGUI;

// Globals and display options. The crossover frequencies share one handler in the dispatcher.
constexpr GlobalRow kGlobalRows[] = {
    {kGUIScale, "GUI scale", "GUI", kScaleFactor, kHostCannotAutomate, kNoKey, Mirror(&G::guiScale), kEffectResize},
    {kTooltips_mode, "Toggle tooltips", "GUI", kSwitch, kHostCannotAutomate, kNoKey, Mirror(&G::tooltips),
     kEffectTooltips},
    {kAutoUpdateCheck_mode, "Auto update check", "GUI", kSwitch, kHostCannotAutomate, kNoKey,
     Mirror(&G::autoUpdateCheck), kEffectNone},
    {kParamAB, "Parameter AB", "Processing", Enumeration(kABLabels), kHostCannotAutomate, kNoKey, Mirror(&G::abSlot),
     kEffectUpdateGUIFromUI},
    {kOSMode,
     "OS mode",
     "Processing",
     Enumeration(kOSFactorLabels),
     kHostCannotAutomate,
     {"kOSMode", 0},
     Mirror(&G::osMode),
     kEffectSound | kEffectUpdateGUI},
    {kOSOfflineMode,
     "OS offline mode",
     "Processing",
     Enumeration(kOSOfflineLabels),
     kHostCannotAutomate,
     {"kOSOfflineMode", 1},
     Mirror(&G::osOfflineMode),
     kEffectSound | kEffectUpdateGUI},
    // Shapes only how the clip units are measured, never what they play.
    {kSmartSilence_mode, "Smart silence processing mode", "Processing", kSwitch, kHostCannotAutomate, kNoKey,
     Mirror(&G::smartSilenceMode), kEffectNone},
    {kBypass_mode, "Bypass mode", "Processing", kSwitch, kHostAutomates, kNoKey, Mirror(&G::bypassMode), kEffectNone},
    {kFinisher_Mode,
     "Finisher mode",
     "Processing",
     kSwitch,
     kHostAutomates,
     {"kFinisher_Mode", kTrailingKeys + 0},
     Mirror(&G::finisherMode),
     kProcessingAndGUI},
    {kDCBlock_mode,
     "DC Block mode",
     "Processing",
     kSwitch,
     kHostAutomates,
     {"kDCBlock_mode", kTrailingKeys + 1},
     Mirror(&G::dcBlockMode),
     kEffectSound},
    {kDeltaClip_mode,
     "Delta clip mode",
     "Processing",
     kSwitch,
     kHostAutomates,
     {"kDeltaClip_mode", kTrailingKeys + 2},
     Mirror(&G::deltaClipMode),
     kEffectNone},
    {kDelta_mode, "Delta mode", "Processing", kSwitch, kHostAutomates, kNoKey, Mirror(&G::deltaMode), kEffectUpdateGUI},
    {kMonitor_mode, "Monitor mode", "Processing", kSwitch, kHostCannotAutomate, kNoKey, Mirror(&G::monitorMode),
     kEffectSound | kEffectUpdateGUI},
    {kDAWSync_mode, "DAW sync mode", "GUI", kSwitch, kHostCannotAutomate, kNoKey, Mirror(&G::dawSyncMode), kEffectNone},
    {kEnableMultiBand,
     "Enable MB",
     "Processing",
     kSwitch,
     kHostCannotAutomate,
     {"kEnableMultiBand", kTrailingKeys + 3},
     Mirror(&G::enableMultiBand),
     kProcessingAndGUI | kEffectMeasurementReset | kEffectPeakDisplayReset},
    {kMBOutputVolume_dB,
     "MB output volume",
     "Processing",
     kGain_dB,
     kHostAutomates,
     {"kMBOutputVolume_dB", kTrailingKeys + 6},
     Mirror(&G::mbOutputVolume_dB),
     kEffectSound},
    {kMB0CrossOverFreq,
     "MB co freq 1",
     "Processing",
     kCrossover_Hz,
     kHostAutomates,
     {"kMB0CrossOverFreq", kTrailingKeys + 4},
     Mirror(&G::mb0CrossOverFreq),
     kEffectSound},
    {kMB1CrossOverFreq,
     "MB co freq 2",
     "Processing",
     kCrossover_Hz,
     kHostAutomates,
     {"kMB1CrossOverFreq", kTrailingKeys + 5},
     Mirror(&G::mb1CrossOverFreq),
     kEffectSound},
    {kMBFilterSlope_mode,
     "MB filter slope",
     "Processing",
     Enumeration(kFilterSlopeLabels),
     kHostCannotAutomate,
     {"kMBFilterSlope_mode", kTrailingKeys + 8},
     Mirror(&G::mbFilterSlope),
     kEffectSound},
    {kMBCeil_dBFS,
     "MB ceil",
     "Processing",
     kCeiling_dBFS,
     kHostAutomates,
     {"kMBCeil_dBFS", kTrailingKeys + 7},
     Mirror(&G::mbCeil_dBFS),
     kEffectSound},
    {kMBLP_mode,
     "MB linearphase mode",
     "Processing",
     kSwitch,
     kHostCannotAutomate,
     {"kMBLP_mode", kTrailingKeys + 9},
     Mirror(&G::mbLinearPhaseMode),
     kProcessingAndGUI},
    {kPeakDisplayScale_mode, "Peak display meter scale", "Peak display", Enumeration(kPeakScaleLabels),
     kHostCannotAutomate, kNoKey, Mirror(&G::peakDisplayScale), kEffectUpdateGUI},
    // The engine re-times the peak history at the next block.
    {kPeakDisplaySpeed_mode, "Peak display speed", "Peak display", Enumeration(kPeakSpeedLabels), kHostCannotAutomate,
     kNoKey, Mirror(&G::peakDisplaySpeed), kPeakResetAndGUI},
    {kPeakDisplayPause_mode, "Peak display pause", "Peak display", kSwitch, kHostCannotAutomate, kNoKey,
     Mirror(&G::peakDisplayPause), kEffectNone},
    {kDisableDisplayAnimations, "Disable display animations", "GUI", kSwitch, kHostCannotAutomate, kNoKey,
     Mirror(&G::disableDisplayAnimations), kEffectUpdateGUI},
    {kDisableMeterAnimations, "Disable meter animations", "GUI", kSwitch, kHostCannotAutomate, kNoKey,
     Mirror(&G::disableMeterAnimations), kEffectNone},
    {kDisableResponseAnimations, "Disable response animations", "GUI", kSwitch, kHostCannotAutomate, kNoKey,
     Mirror(&G::disableResponseAnimations), kEffectNone},
    {kInfoView_mode, "Info view mode", "GUI", Enumeration(kInfoViewLabels), kHostCannotAutomate, kNoKey,
     Mirror(&G::infoViewMode), kEffectUpdateGUI},
    // Also the band that monitor mode plays.
    {kActiveBand, "Active band", "GUI", Enumeration(kActiveBandLabels), kHostCannotAutomate, kNoKey,
     Mirror(&G::activeBand), kEffectSound | kPeakResetAndGUI},
    {kBigView_mode, "Big view mode", "GUI", Enumeration(kBigViewLabels), kHostCannotAutomate, kNoKey,
     Mirror(&G::bigViewMode), kEffectUpdateGUI},
};

// One clip stage parameter, described for stage 0; the generator below makes the four stages'
// rows from it. Every stage parameter can be automated by the host.
struct StageRow {
  // This must name a stage 0 index (21 to 50), since RowOf adds 30 per stage to it.
  // StageRowsStayInTheirBlock enforces the range.
  EParams stage0Id;
  const char* suffix; // display name "ClipN <suffix>"
  ParamKind kind;
  const char* keyWords; // key "kClipN<keyWords>"
  // Each value from 0 to 29 is used once across kStageRows. The row's key position is 2 + 30 *
  // stage + keyInBlock, so stage 1's processing mode (26) lands at 58.
  int keyInBlock;       // position in the stage's block of ParamKeyTable
  MirrorMember<S> mirror;
  unsigned effects;
};

// The key table keeps D before C among the advanced values, and the processing mode late.
constexpr StageRow kStageRows[] = {
    {kClip0Active, "active", kSwitch, "Active", 0, Mirror(&S::active), kProcessingAndGUI},
    {kClip0ProcessingMode, "processing mode", Enumeration(kProcessingModeLabels), "ProcessingMode", 26,
     Mirror(&S::processingMode), kEffectPeakDisplayReset},
    {kClip0InputVolume_dB, "input volume", kGain_dB, "InputVolume_dB", 1, Mirror(&S::inputVolume_dB), kEffectSound},
    {kClip0OutputVolume_dB, "output volume", kGain_dB, "OutputVolume_dB", 2, Mirror(&S::outputVolume_dB), kEffectSound},
    {kClip0Mode, "mode", Enumeration(kClipModeLabels), "Mode", 3, Mirror(&S::mode), kProcessingAndGUI},
    {kClip0DualMode, "dual mode", kSwitch, "DualMode", 4, Mirror(&S::dualMode), kProcessingAndGUI},
    {kClip0LinkCeilPN_mode, "link ceilPN mode", kSwitch, "LinkCeilPN_mode", 5, Mirror(&S::linkCeilPN),
     kProcessingAndGUI},
    {kClip0LinkTonePN_mode, "link tonePN mode", kSwitch, "LinkTonePN_mode", 6, Mirror(&S::linkTonePN),
     kProcessingAndGUI},
    {kClip0Ceiling_dBFS, "ceiling P", kCeiling_dBFS, "Ceiling_dBFS", 7, Mirror(&S::ceilingP_dBFS), kEffectSound},
    {kClip0Tone_pct, "tone P", kPercent, "Tone_pct", 8, Mirror(&S::toneP_pct), kEffectSound},
    {kClip0TonePower, "power P", kSwitch, "TonePower", 9, Mirror(&S::tonePowerP), kEffectSound},
    {kClip0AdvancedA_pct, "adv PA", kPercent, "AdvancedA_pct", 10, Mirror(&S::advancedPA_pct), kEffectSound},
    {kClip0AdvancedB_pct, "adv PB", kPercent, "AdvancedB_pct", 11, Mirror(&S::advancedPB_pct), kEffectSound},
    {kClip0AdvancedC_pct, "adv PC", kPercent, "AdvancedC_pct", 13, Mirror(&S::advancedPC_pct), kEffectSound},
    {kClip0AdvancedD_pct, "adv PD", kPercent, "AdvancedD_pct", 12, Mirror(&S::advancedPD_pct), kEffectSound},
    {kClip0CeilingN_dBFS, "ceiling N", kCeiling_dBFS, "CeilingN_dBFS", 14, Mirror(&S::ceilingN_dBFS), kEffectSound},
    {kClip0ToneN_pct, "tone N", kPercent, "ToneN_pct", 15, Mirror(&S::toneN_pct), kEffectSound},
    {kClip0ToneNPower, "power N", kSwitch, "ToneNPower", 16, Mirror(&S::tonePowerN), kEffectSound},
    {kClip0AdvancedNA_pct, "adv NA", kPercent, "AdvancedNA_pct", 17, Mirror(&S::advancedNA_pct), kEffectSound},
    {kClip0AdvancedNB_pct, "adv NB", kPercent, "AdvancedNB_pct", 18, Mirror(&S::advancedNB_pct), kEffectSound},
    {kClip0AdvancedNC_pct, "adv NC", kPercent, "AdvancedNC_pct", 20, Mirror(&S::advancedNC_pct), kEffectSound},
    {kClip0AdvancedND_pct, "adv ND", kPercent, "AdvancedND_pct", 19, Mirror(&S::advancedND_pct), kEffectSound},
    {kClip0SatFeedback_pct, "sat feedback", kPercent, "SatFeedback_pct", 21, Mirror(&S::satFeedback_pct), kEffectSound},
    {kClip0SatDrive_pct, "sat drive", kPercent, "SatDrive_pct", 22, Mirror(&S::satDrive_pct), kEffectSound},
    {kClip0SatPower, "sat power", kSwitch, "SatPower", 23, Mirror(&S::satPower), kEffectSound},
    // Changes the sound but neither the latency nor the editor's groups.
    {kClip0SatType, "sat type", Enumeration(kSatTypeLabels), "SatType", 24, Mirror(&S::satType), kEffectNone},
    {kClip0UnityGainMode, "unity gain", kSwitch, "UnityGainMode", 25, Mirror(&S::unityGainMode), kEffectNone},
    {kClip0Mix_pct, "mix", kMix_pct, "Mix_pct", 27, Mirror(&S::mix_pct), kEffectNone},
    {kClip0Solo, "solo", kSwitch, "Solo", 28, Mirror(&S::solo), kEffectNone},
    {kClip0Mute, "mute", kSwitch, "Mute", 29, Mirror(&S::mute), kEffectNone},
};

// Indexed by stage number. The group text also becomes the first word of each stage parameter's
// display name.
constexpr const char* kStageGroups[kNumClipStages] = {"Clip0", "Clip1", "Clip2", "Clip3"};
// These are strings rather than characters because ParamText composes its text only from whole C
// strings.
constexpr const char* kStageDigits[kNumClipStages] = {"0", "1", "2", "3"};

// Leaves stage at -1 and stageMirror empty, which EveryIndexHasItsRow requires outside the stage
// block.
constexpr ParamRow RowOf(const GlobalRow& global) {
  ParamRow row;
  row.id = global.id;
  row.name = global.name;
  row.group = global.group;
  row.kind = global.kind;
  row.automatable = global.automatable;
  row.key = global.key.key;
  row.keyPosition = global.key.position;
  row.globalMirror = global.mirror;
  row.effects = global.effects;
  return row;
}

// For example, kClip0Mix_pct (48) at stage 2 gives id 48 + 60 = 108, name "Clip2 mix", key
// "kClip2Mix_pct" and key position 2 + 60 + 27 = 89. automatable keeps its default of true.
constexpr ParamRow RowOf(const StageRow& stageRow, int stage) {
  ParamRow row;
  row.id = stageRow.stage0Id + kClipStageParamCount * stage;
  // Composition throws on text longer than 31 characters. Because kRows is constexpr, that throw
  // stops the build instead of running.
  row.name = {kStageGroups[stage], " ", stageRow.suffix};
  row.group = kStageGroups[stage];
  row.kind = stageRow.kind;
  row.key = {"kClip", kStageDigits[stage], stageRow.keyWords};
  // The two leading keys come first, then a block of 30 per stage, so the stage blocks fill
  // positions 2 to 121.
  row.keyPosition = kLeadingKeyCount + kClipStageParamCount * stage + stageRow.keyInBlock;
  row.stage = stage;
  row.stageMirror = stageRow.mirror;
  row.effects = stageRow.effects;
  // The single-band chain always plays stage 0; its switch and its solo and mute mirror those of
  // the three bands' stages, and nothing hears them.
  if (stage == 0 &&
      (stageRow.stage0Id == kClip0Active || stageRow.stage0Id == kClip0Solo || stageRow.stage0Id == kClip0Mute))
    row.effects |= kEffectUnheard;
  return row;
}

// Rows start default-constructed with id -1, so an index that no table writes keeps -1 and fails
// EveryIndexHasItsRow. Two writes to one index overwrite without error, but since exactly 150 rows
// are written, that leaves another index at -1, which the same check catches.
constexpr std::array<ParamRow, kParamCount> MakeParamRows() {
  std::array<ParamRow, kParamCount> rows{};
  // Each row goes to the slot its own id names, so only the ids matter, not the order of the
  // tables.
  for (const GlobalRow& global : kGlobalRows) rows[static_cast<std::size_t>(global.id)] = RowOf(global);
  for (int stage = 0; stage < kNumClipStages; ++stage)
    for (const StageRow& stageRow : kStageRows) {
      const ParamRow row = RowOf(stageRow, stage);
      rows[static_cast<std::size_t>(row.id)] = row;
    }
  return rows;
}

// The array is built during constant evaluation, and every check below reads this same array.
constexpr std::array<ParamRow, kParamCount> kRows = MakeParamRows();

static_assert(std::size(kStageRows) == kClipStageParamCount);
// The 21 globals and 9 display options make 30 global rows, and with 4 * 30 stage rows that gives
// the full 150.
static_assert(std::size(kGlobalRows) + kNumClipStages * std::size(kStageRows) == kParamCount);
static_assert(kClip0Active == kClipStageBase && kClip0Mute == kClipStageBase + kClipStageParamCount - 1);
// Pins the end of the stage blocks at 141, which the block test in EveryIndexHasItsRow relies on.
static_assert(kPeakDisplayScale_mode == kClipStageBase + kNumClipStages * kClipStageParamCount);

// Every index has its own row (none left out, none written twice), each row belongs to its
// block, and every row reaches one mirror field.
constexpr bool EveryIndexHasItsRow() {
  for (int i = 0; i < kParamCount; ++i) {
    const ParamRow& row = kRows[static_cast<std::size_t>(i)];
    if (row.id != i) return false;
    // Indices 21 to 140 must be stage rows, and every other index must come from kGlobalRows.
    const bool inStageBlock = i >= kClipStageBase && i < kPeakDisplayScale_mode;
    if (inStageBlock != (row.stage >= 0)) return false;
    // The stage follows from the index: 108 gives (108 - 21) / 30 = 2.
    if (inStageBlock && row.stage != (i - kClipStageBase) / kClipStageParamCount) return false;
    const bool hasOneMirror = inStageBlock ? (!row.stageMirror.IsNone() && row.globalMirror.IsNone())
                                           : (!row.globalMirror.IsNone() && row.stageMirror.IsNone());
    if (!hasOneMirror) return false;
    // An enumeration must mirror into an int32_t field and a double into a double field, or the
    // build fails.
    if (row.kind.IsEnum() != (row.globalMirror.asInt || row.stageMirror.asInt)) return false;
  }
  return true;
}
static_assert(EveryIndexHasItsRow());

constexpr bool StageRowsStayInTheirBlock() {
  // Because RowOf adds 30 per stage to stage0Id, an id outside 21 to 50 would land in another
  // stage's block or among the globals.
  for (const StageRow& stageRow : kStageRows)
    if (stageRow.stage0Id < kClipStageBase || stageRow.stage0Id >= kClipStageBase + kClipStageParamCount) return false;
  return true;
}
static_assert(StageRowsStayInTheirBlock());

// The keyed rows fill the positions 0 to kParamKeyCount - 1 of ParamKeyTable once each.
constexpr bool KeysFillTheKeyTable() {
  // Counts how many rows claim each key position. Every position must end with exactly one claim.
  std::array<int, kParamKeyCount> uses{};
  int keyed = 0;
  for (const ParamRow& row : kRows) {
    // A key without a position, or a position without a key, is rejected.
    if (row.key.empty() != (row.keyPosition < 0)) return false;
    if (row.keyPosition < 0) continue;
    // A position at or past 132 would reach the terminating entry or run past the key table.
    if (row.keyPosition >= kParamKeyCount) return false;
    ++uses[static_cast<std::size_t>(row.keyPosition)];
    ++keyed;
  }
  for (int use : uses)
    if (use != 1) return false;
  return keyed == kParamKeyCount;
}
static_assert(KeysFillTheKeyTable());

// Compares every pair of display names, 150 * 149 / 2 = 11175 comparisons during compilation. Any
// two equal names fail the build.
constexpr bool NamesAreUnique() {
  for (std::size_t i = 0; i < kRows.size(); ++i)
    for (std::size_t j = i + 1; j < kRows.size(); ++j)
      if (kRows[i].name.view() == kRows[j].name.view()) return false;
  return true;
}
static_assert(NamesAreUnique());

} // namespace

// The span refers to kRows itself, so the rows and the name and key text inside them stay valid
// for the whole program.
std::span<const ParamRow, kParamCount> ParamRows() { return kRows; }

const ParamRow* ParamRowOf(int paramIdx) {
  // Any index outside 0 to 149, including the editor command indices from 151, gets nullptr
  // instead of a row.
  if (paramIdx < 0 || paramIdx >= kParamCount) return nullptr;
  return &kRows[static_cast<std::size_t>(paramIdx)];
}

} // namespace ferrolith

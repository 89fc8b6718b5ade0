#include "ParamKeyTable.h"

#include <array>
#include <string>

#include "ParamIds.h"

namespace {

constexpr int32_t kEnum = 3;
constexpr int32_t kDouble = 4;

struct StageKey {
  const char* key; // stage 0's key; other stages differ only in the digit
  int offset;
  int32_t type;
};

constexpr StageKey kStageKeys[kClipStageParamCount] = {
  {"kClip0Active", 0, kEnum},          {"kClip0InputVolume_dB", 2, kDouble},
  {"kClip0OutputVolume_dB", 3, kDouble}, {"kClip0Mode", 4, kEnum},
  {"kClip0DualMode", 5, kEnum},        {"kClip0LinkCeilPN_mode", 6, kEnum},
  {"kClip0LinkTonePN_mode", 7, kEnum}, {"kClip0Ceiling_dBFS", 8, kDouble},
  {"kClip0Tone_pct", 9, kDouble},      {"kClip0TonePower", 10, kEnum},
  {"kClip0AdvancedA_pct", 11, kDouble}, {"kClip0AdvancedB_pct", 12, kDouble},
  {"kClip0AdvancedD_pct", 14, kDouble}, {"kClip0AdvancedC_pct", 13, kDouble},
  {"kClip0CeilingN_dBFS", 15, kDouble}, {"kClip0ToneN_pct", 16, kDouble},
  {"kClip0ToneNPower", 17, kEnum},     {"kClip0AdvancedNA_pct", 18, kDouble},
  {"kClip0AdvancedNB_pct", 19, kDouble}, {"kClip0AdvancedND_pct", 21, kDouble},
  {"kClip0AdvancedNC_pct", 20, kDouble}, {"kClip0SatFeedback_pct", 22, kDouble},
  {"kClip0SatDrive_pct", 23, kDouble}, {"kClip0SatPower", 24, kEnum},
  {"kClip0SatType", 25, kEnum},        {"kClip0UnityGainMode", 26, kEnum},
  {"kClip0ProcessingMode", 1, kEnum},  {"kClip0Mix_pct", 27, kDouble},
  {"kClip0Solo", 28, kEnum},           {"kClip0Mute", 29, kEnum},
};

struct GlobalKey {
  const char* key;
  int index;
  int32_t type;
};

constexpr GlobalKey kLeadingKeys[] = {{"kOSMode", kOSMode, kEnum}, {"kOSOfflineMode", kOSOfflineMode, kEnum}};

constexpr GlobalKey kTrailingKeys[] = {
  {"kFinisher_Mode", kFinisher_Mode, kEnum},     {"kDCBlock_mode", kDCBlock_mode, kEnum},
  {"kDeltaClip_mode", kDeltaClip_mode, kEnum},   {"kEnableMultiBand", kEnableMultiBand, kEnum},
  {"kMB0CrossOverFreq", kMB0CrossOverFreq, kDouble}, {"kMB1CrossOverFreq", kMB1CrossOverFreq, kDouble},
  {"kMBOutputVolume_dB", kMBOutputVolume_dB, kDouble}, {"kMBCeil_dBFS", kMBCeil_dBFS, kDouble},
  {"kMBFilterSlope_mode", kMBFilterSlope_mode, kEnum}, {"kMBLP_mode", kMBLP_mode, kEnum},
};

static_assert(std::size(kLeadingKeys) + kNumClipStages * kClipStageParamCount + std::size(kTrailingKeys) ==
              kParamKeyCount);

const char* FormatOf(int32_t type) { return type == kEnum ? "%d" : "%.03lf"; }

struct Table {
  std::array<std::string, kParamKeyCount> keys;
  std::array<ParamKeyEntry, kParamKeyCount + 1> entries{};

  Table() {
    int n = 0;
    auto add = [&](std::string key, int index, int32_t type) {
      keys[static_cast<size_t>(n)] = std::move(key);
      entries[static_cast<size_t>(n)] = {keys[static_cast<size_t>(n)].c_str(), index, type, FormatOf(type)};
      ++n;
    };
    for (const auto& k : kLeadingKeys) add(k.key, k.index, k.type);
    for (int stage = 0; stage < kNumClipStages; ++stage)
      for (const auto& k : kStageKeys) {
        std::string key = k.key;
        key[5] = static_cast<char>('0' + stage); // "kClip0..." -> "kClipN..."
        add(std::move(key), ClipParamIdx(stage, k.offset), k.type);
      }
    for (const auto& k : kTrailingKeys) add(k.key, k.index, k.type);
    entries[kParamKeyCount] = {nullptr, -1, 0, nullptr};
  }
};

} // namespace

std::span<const ParamKeyEntry> ParamKeyTable() {
  static const Table table;
  return table.entries;
}

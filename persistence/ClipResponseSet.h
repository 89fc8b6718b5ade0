#pragma once
// The 13 parameters of a clip stage that copy, paste, reset and clip files act on: the curve
// mode, dual mode, tone link, the two tones and the eight advanced curve values. Ceilings,
// ceiling link, tone powers, volumes and saturation are deliberately not part of it.
//
// The order below is stored in clip files and in the shared clipboard: don't change it.

#include <array>
#include <cstddef>
#include <functional>

namespace iplug {
class IPluginBase;
}

namespace ferrolith {

inline constexpr size_t kClipResponseCount = 13;

// Parameter offsets relative to a stage base (0, 30, 60, 90 for stages 0 to 3).
inline constexpr std::array<int, kClipResponseCount> kClipResponseOffsets = {
    25, // mode
    26, // dual mode
    28, // link tonePN mode
    30, // tone P
    32, // adv PA
    33, // adv PB
    34, // adv PC
    35, // adv PD
    37, // tone N
    39, // adv NA
    40, // adv NB
    41, // adv NC
    42, // adv ND
};

inline constexpr int kClipStageBaseStep = 30;

// One value per position of the set, plain (not normalised).
using ClipResponseValues = std::array<double, kClipResponseCount>;

// The parameter index at `position` of the set for the stage that begins at `stageBase`.
constexpr int ClipResponseParamIndex(int stageBase, size_t position) {
  return stageBase + kClipResponseOffsets[position];
}

constexpr std::array<int, kClipResponseCount> ClipResponseParamIndices(int stageBase) {
  std::array<int, kClipResponseCount> indices{};
  for (size_t k = 0; k < kClipResponseCount; ++k) indices[k] = ClipResponseParamIndex(stageBase, k);
  return indices;
}

// Stage bases by stage 0..3.
constexpr int ClipStageBase(int stage) { return stage * kClipStageBaseStep; }

// The stage's 13 current plain values, in set order.
ClipResponseValues CurrentClipResponse(const iplug::IPluginBase& plugin, int stageBase);
// The stage's 13 default values, in set order.
ClipResponseValues DefaultClipResponse(const iplug::IPluginBase& plugin, int stageBase);
// Hands each value with its parameter index to `setParameter`, in set order. The core passes
// its set-and-notify operation, which skips values equal to the current ones.
void ApplyClipResponse(const ClipResponseValues& values, int stageBase,
                       const std::function<void(int paramIdx, double plainValue)>& setParameter);

} // namespace ferrolith

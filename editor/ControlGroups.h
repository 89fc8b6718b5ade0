#pragma once
// The group names the layout gives its controls and the editor's visibility rules switch by
// exact name. A control carries at most one group; controls without one are never switched.

#include <array>

namespace ferrolith::editor {

// The A/B copy button while slot A, respectively slot B, is current.
inline constexpr const char* kGroupABCopy0 = "ABCOPY0";
inline constexpr const char* kGroupABCopy1 = "ABCOPY1";

// The big view: peak history, spectrum, or the clip-response display of one stage.
inline constexpr const char* kGroupPeakDisplay = "PeakDisplay";
inline constexpr const char* kGroupSpectrumDisplay = "SpectrumDisplay";
inline constexpr const char* kGroupBigSatClipDisplay0 = "BigSatClipDisplay0";
inline constexpr const char* kGroupBigSatClipDisplay1 = "BigSatClipDisplay1";
inline constexpr const char* kGroupBigSatClipDisplay2 = "BigSatClipDisplay2";
inline constexpr const char* kGroupBigSatClipDisplay3 = "BigSatClipDisplay3";

// The info view: loudness table or clip/saturation score table.
inline constexpr const char* kGroupLoudnessView = "LoudnessView";
inline constexpr const char* kGroupScoreView = "ScoreView";

// Stage panels: stage 0 is the single-band panel, stages 1-3 the band panels. Each stage has
// its base group and five subgroups: the single ceiling, the positive half, the negative
// ceiling, the tone link switch and the negative tone controls.
inline constexpr const char* kGroupClip0 = "Clip0";
inline constexpr const char* kGroupClip0Monoclip = "Clip0Monoclip";
inline constexpr const char* kGroupClip0Dualclip = "Clip0Dualclip";
inline constexpr const char* kGroupClip0Dualclipceil = "Clip0Dualclipceil";
inline constexpr const char* kGroupClip0Dualcliptone = "Clip0Dualcliptone";
inline constexpr const char* kGroupClip0Dualcliptonen = "Clip0Dualcliptonen";
inline constexpr const char* kGroupClip1 = "Clip1";
inline constexpr const char* kGroupClip1Monoclip = "Clip1Monoclip";
inline constexpr const char* kGroupClip1Dualclip = "Clip1Dualclip";
inline constexpr const char* kGroupClip1Dualclipceil = "Clip1Dualclipceil";
inline constexpr const char* kGroupClip1Dualcliptone = "Clip1Dualcliptone";
inline constexpr const char* kGroupClip1Dualcliptonen = "Clip1Dualcliptonen";
inline constexpr const char* kGroupClip2 = "Clip2";
inline constexpr const char* kGroupClip2Monoclip = "Clip2Monoclip";
inline constexpr const char* kGroupClip2Dualclip = "Clip2Dualclip";
inline constexpr const char* kGroupClip2Dualclipceil = "Clip2Dualclipceil";
inline constexpr const char* kGroupClip2Dualcliptone = "Clip2Dualcliptone";
inline constexpr const char* kGroupClip2Dualcliptonen = "Clip2Dualcliptonen";
inline constexpr const char* kGroupClip3 = "Clip3";
inline constexpr const char* kGroupClip3Monoclip = "Clip3Monoclip";
inline constexpr const char* kGroupClip3Dualclip = "Clip3Dualclip";
inline constexpr const char* kGroupClip3Dualclipceil = "Clip3Dualclipceil";
inline constexpr const char* kGroupClip3Dualcliptone = "Clip3Dualcliptone";
inline constexpr const char* kGroupClip3Dualcliptonen = "Clip3Dualcliptonen";

// The main final-ceiling and output-volume knobs of the multiband mode.
inline constexpr const char* kGroupMBFinalCeil = "MBFinalCeil";
inline constexpr const char* kGroupMBFinalVol = "MBFinalVol";

// The multiband panel, and the frame that marks band 1, 2 or 3 as the selected one.
inline constexpr const char* kGroupMultiBand = "MultiBand";
inline constexpr const char* kGroupMultiBand1 = "MultiBand1";
inline constexpr const char* kGroupMultiBand2 = "MultiBand2";
inline constexpr const char* kGroupMultiBand3 = "MultiBand3";

// Groups the layout gives but no mode switches.
inline constexpr const char* kGroupMeterIn = "MeterIn";
inline constexpr const char* kGroupMeterOut = "MeterOut";
inline constexpr const char* kGroupDelta = "Delta";
inline constexpr const char* kGroupFinisher = "Finisher";

inline constexpr int kNumStageGroups = 4;

// The groups of one stage panel, by stage.
struct StageGroups {
  const char* base;
  const char* monoclip;
  const char* dualclip;
  const char* dualclipceil;
  const char* dualcliptone;
  const char* dualcliptonen;
};

inline constexpr std::array<StageGroups, kNumStageGroups> kStageGroups = {{
    {kGroupClip0, kGroupClip0Monoclip, kGroupClip0Dualclip, kGroupClip0Dualclipceil, kGroupClip0Dualcliptone,
     kGroupClip0Dualcliptonen},
    {kGroupClip1, kGroupClip1Monoclip, kGroupClip1Dualclip, kGroupClip1Dualclipceil, kGroupClip1Dualcliptone,
     kGroupClip1Dualcliptonen},
    {kGroupClip2, kGroupClip2Monoclip, kGroupClip2Dualclip, kGroupClip2Dualclipceil, kGroupClip2Dualcliptone,
     kGroupClip2Dualcliptonen},
    {kGroupClip3, kGroupClip3Monoclip, kGroupClip3Dualclip, kGroupClip3Dualclipceil, kGroupClip3Dualcliptone,
     kGroupClip3Dualcliptonen},
}};

// The clip-response display of each stage in the big view.
inline constexpr std::array<const char*, kNumStageGroups> kBigSatClipDisplayGroups = {kGroupBigSatClipDisplay0,
                                                                                      kGroupBigSatClipDisplay1,
                                                                                      kGroupBigSatClipDisplay2,
                                                                                      kGroupBigSatClipDisplay3};

// The selection frame of band 0, 1, 2 (stages 1-3).
inline constexpr std::array<const char*, 3> kMultiBandFrameGroups = {kGroupMultiBand1, kGroupMultiBand2,
                                                                     kGroupMultiBand3};

} // namespace ferrolith::editor

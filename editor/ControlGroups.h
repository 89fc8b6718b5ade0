/*
 * Holds the group names as shared string constants, so the layout and the mode update spell each
 * group the same way. A control joins a group only by carrying one of these exact strings:
 * GroupVisibility.cpp matches them with a case-sensitive string comparison, so renaming a
 * constant's value changes which controls the mode update reaches.
 */
#pragma once
// The names of the editor's control groups. The layout gives each control at most one of them;
// the mode update shows, hides, enables and disables whole groups by these exact names.

namespace ferrolith::editor {

// ApplyGroupStates returns early for a control with an empty group, so a control given this name
// is never shown, hidden, enabled or disabled by the mode update.
inline constexpr const char* kGroupNone = "";

// Exactly one of the pair is shown: slot 0 when abSlot is 0, slot 1 for any other value.
inline constexpr const char* kGroupABCopy0 = "ABCOPY0";
inline constexpr const char* kGroupABCopy1 = "ABCOPY1";

// Not in the table GroupStatesFor builds, so the mode update leaves these meters as they are.
inline constexpr const char* kGroupMeterIn = "MeterIn";
inline constexpr const char* kGroupMeterOut = "MeterOut";

// The peak display shows for bigView 0 and the spectrum for 1; with bigView 2 one clip display
// shows, number 0 in single-band mode, else the one numbered after the selected band.
inline constexpr const char* kGroupPeakDisplay = "PeakDisplay";
inline constexpr const char* kGroupSpectrumDisplay = "SpectrumDisplay";
inline constexpr const char* kGroupBigSatClipDisplay0 = "BigSatClipDisplay0";
inline constexpr const char* kGroupBigSatClipDisplay1 = "BigSatClipDisplay1";
inline constexpr const char* kGroupBigSatClipDisplay2 = "BigSatClipDisplay2";
inline constexpr const char* kGroupBigSatClipDisplay3 = "BigSatClipDisplay3";

// Loudness shows for infoView 0, the scores for 1; any other value hides both.
inline constexpr const char* kGroupLoudnessView = "LoudnessView";
inline constexpr const char* kGroupScoreView = "ScoreView";

// Six groups per stage: the base group shows with the stage's panel, Monoclip when dualMode is 0,
// and the four Dualclip groups when it is 1; the ceil and tonen groups are also disabled while
// their link is on. Stage 0 is the single-band panel, stages 1-3 the bands.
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

// Both show only in multiband mode; the final ceiling is enabled only when finisher is exactly 1.
inline constexpr const char* kGroupMBFinalCeil = "MBFinalCeil";
inline constexpr const char* kGroupMBFinalVol = "MBFinalVol";
// MultiBand shows only when multiBand is exactly 1; MultiBand1-3 is the frame of the selected band
// 0-2.
inline constexpr const char* kGroupMultiBand = "MultiBand";
inline constexpr const char* kGroupMultiBand1 = "MultiBand1";
inline constexpr const char* kGroupMultiBand2 = "MultiBand2";
inline constexpr const char* kGroupMultiBand3 = "MultiBand3";

// Neither is in the mode update's table, so their visibility is not switched by it.
inline constexpr const char* kGroupDelta = "Delta";
inline constexpr const char* kGroupFinisher = "Finisher";

} // namespace ferrolith::editor

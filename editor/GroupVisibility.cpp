/*
 * Turns EditorModes into the fixed table of group states and applies it to the controls.
 * GroupStatesFor appends rows through TableBuilder in a fixed order, AddStage adds six rows per
 * stage panel, and ApplyGroupStates visits every control once, looking up its group by string
 * comparison. Rows point at the group-name constants, which are string literals and so outlive any
 * table.
 */
#include "GroupVisibility.h"

#include <cstring>

#include "ControlGroups.h"
#include "IControl.h"
#include "IGraphics.h"

namespace ferrolith::editor {

namespace {

// Stage 0 is the single-band panel; stages 1-3 show the bands.
constexpr int kNumStageGroups = 4;

// The groups of one stage panel.
struct StageGroups {
  const char* base;
  const char* monoclip;
  const char* dualclip;
  const char* dualclipceil;
  const char* dualcliptone;
  const char* dualcliptonen;
};

// Indexed by stage number.
constexpr std::array<StageGroups, kNumStageGroups> kStageGroups = {{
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
constexpr std::array<const char*, kNumStageGroups> kBigSatClipDisplayGroups = {kGroupBigSatClipDisplay0,
                                                                               kGroupBigSatClipDisplay1,
                                                                               kGroupBigSatClipDisplay2,
                                                                               kGroupBigSatClipDisplay3};

// The selection frame of band 0, 1, 2 (stages 1-3).
constexpr std::array<const char*, 3> kMultiBandFrameGroups = {kGroupMultiBand1, kGroupMultiBand2, kGroupMultiBand3};

GroupEnabling EnabledWhen(bool on) { return on ? GroupEnabling::kEnabled : GroupEnabling::kDisabled; }

class TableBuilder {
public:
  // Rows land in call order; the calls in GroupStatesFor add 2+2+4+2+24+2+4 = 40 rows, one per
  // table slot.
  void Add(const char* group, bool shown, GroupEnabling enabling = GroupEnabling::kUntouched) {
    mStates[mCount++] = {group, shown, enabling};
  }
  GroupStates Done() const { return mStates; }

private:
  GroupStates mStates{};
  std::size_t mCount = 0;
};

// A stage panel: the base group and its ceiling and tone subgroups. Stage 0 has no on/off
// switch of its own in the editor, so only its links disable anything.
void AddStage(TableBuilder& table, int stage, bool shown, const EditorModes::Stage& modes) {
  const StageGroups& groups = kStageGroups[static_cast<std::size_t>(stage)];
  // A shown panel whose dualMode is neither 0 nor 1 shows neither the mono nor the dual groups.
  const bool mono = shown && modes.dualMode == 0;
  const bool dual = shown && modes.dualMode == 1;
  const bool active = stage == 0 || modes.active == 1;
  // Every row but the two linked ones takes the stage's own enabling.
  const GroupEnabling whole = stage == 0 ? GroupEnabling::kUntouched : EnabledWhen(active);
  table.Add(groups.base, shown, whole);
  table.Add(groups.monoclip, mono, whole);
  table.Add(groups.dualclip, dual, whole);
  // Example: stage 2 with active 1, dualMode 1 and linkCeil 1 shows the negative ceiling but
  // disables it.
  table.Add(groups.dualclipceil, dual, EnabledWhen(active && modes.linkCeil == 0));
  table.Add(groups.dualcliptone, dual, whole);
  table.Add(groups.dualcliptonen, dual, EnabledWhen(active && modes.linkTone == 0));
}

} // namespace

GroupStates GroupStatesFor(const EditorModes& modes) {
  TableBuilder table;
  table.Add(kGroupABCopy0, modes.abSlot == 0);
  table.Add(kGroupABCopy1, modes.abSlot != 0);

  const bool multiBand = modes.multiBand != 0;
  // The band shown by the multiband controls, 1-3; 0 for a band value no rule names.
  const int bandStage = modes.activeBand >= 0 && modes.activeBand <= 2 ? 1 + modes.activeBand : 0;
  table.Add(kGroupPeakDisplay, modes.bigView == 0);
  table.Add(kGroupSpectrumDisplay, modes.bigView == 1);
  // Example: bigView 2 in multiband mode with activeBand 0 shows only display 1; in single-band
  // mode only display 0.
  const int clipDisplayStage = multiBand ? bandStage : 0;
  for (int stage = 0; stage < kNumStageGroups; ++stage)
    table.Add(kBigSatClipDisplayGroups[static_cast<std::size_t>(stage)],
              modes.bigView == 2 && (stage == 0 ? !multiBand : multiBand && stage == clipDisplayStage));

  table.Add(kGroupLoudnessView, modes.infoView == 0);
  table.Add(kGroupScoreView, modes.infoView == 1);

  for (int stage = 0; stage < kNumStageGroups; ++stage) {
    // Exactly one stage panel shows, unless multiband mode has an unknown band.
    const bool shown = stage == 0 ? !multiBand : multiBand && stage == bandStage;
    AddStage(table, stage, shown, modes.stages[static_cast<std::size_t>(stage)]);
  }
  table.Add(kGroupMBFinalCeil, multiBand, EnabledWhen(modes.finisher == 1));
  table.Add(kGroupMBFinalVol, multiBand);

  // Unlike the test above, this needs exactly 1: a multiBand of 2 shows the band stages but not
  // the multiband panel.
  const bool multiBandPanel = modes.multiBand == 1;
  table.Add(kGroupMultiBand, multiBandPanel);
  for (int band = 0; band < 3; ++band)
    table.Add(kMultiBandFrameGroups[static_cast<std::size_t>(band)], multiBandPanel && modes.activeBand == band);
  return table.Done();
}

const GroupState* FindGroupState(std::span<const GroupState> states, const char* group) {
  for (const GroupState& state : states)
    if (state.group && group && std::strcmp(state.group, group) == 0) return &state;
  return nullptr;
}

void ApplyGroupStates(IGraphics& graphics, std::span<const GroupState> states) {
  // One pass over the controls; each control carries at most one group.
  graphics.ForEachControl([states](IControl& control) {
    const std::string& group = control.GetGroup();
    if (group.empty()) return;
    const GroupState* state = FindGroupState(states, group.c_str());
    if (!state) return;
    control.Hide(!state->shown);
    // Untouched rows leave each control's disabled state as it was.
    if (state->enabling != GroupEnabling::kUntouched) control.SetDisabled(state->enabling == GroupEnabling::kDisabled);
  });
}

} // namespace ferrolith::editor

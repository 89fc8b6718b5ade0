#pragma once
// Which control groups the editor shows and enables, as a function of the parameters alone.
//
// The rules are pure: GroupStatesFor gives the same table for the same values, whatever the
// values were before, so any order of changes leads to the same editor. Applying the table
// touches controls and belongs to the main thread.

#include <array>
#include <cstddef>
#include <span>

#include "EditorVocabulary.h"

namespace iplug::igraphics {
class IGraphics;
}

namespace ferrolith::editor {

// The parameter values the groups depend on, each truncated towards zero.
struct EditorModes {
  struct Stage {
    int active = 1;   // the stage's on/off switch
    int dualMode = 0; // 0 single ceiling, 1 separate positive and negative halves
    int linkCeil = 0; // the negative ceiling follows the positive one
    int linkTone = 0; // the negative tone follows the positive one
  };

  int abSlot = 0;     // 0 slot A, any other value slot B
  int bigView = 0;    // 0 peak history, 1 spectrum, 2 clip response
  int infoView = 0;   // 0 loudness, 1 clip and saturation scores
  int multiBand = 0;  // 0 single band, 1 three bands
  int activeBand = 0; // the selected band 0-2, shown by stage 1-3
  int finisher = 0;   // the final clip is on
  std::array<Stage, 4> stages{};
};

// What becomes of a group's controls. Enabling is left alone for groups no mode disables.
enum class GroupEnabling { kUntouched, kEnabled, kDisabled };

struct GroupState {
  const char* group;
  bool shown;
  GroupEnabling enabling;
};

inline constexpr std::size_t kNumSwitchedGroups = 40;
using GroupStates = std::array<GroupState, kNumSwitchedGroups>;

// Every group the modes switch. A stage's enabling is given whether or not it is shown, so that
// a band panel shows the state of its own switches when it is selected again.
GroupStates GroupStatesFor(const EditorModes& modes);

// The row of `group`, or nullptr when the table does not switch it.
const GroupState* FindGroupState(std::span<const GroupState> states, const char* group);

// Shows or hides, and enables or disables, every attached control whose group is in the table;
// controls of other groups and without a group are left alone. Main thread.
void ApplyGroupStates(IGraphics& graphics, std::span<const GroupState> states);

} // namespace ferrolith::editor

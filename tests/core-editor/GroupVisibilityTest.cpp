// Which control groups the editor shows and enables: the rules as a table of settings against
// the groups they give, and the rules applied through the plug-in to controls carrying the group
// names, on the main thread only and the same whatever the order of the changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ControlGroups.h"
#include "EditorModesFromParams.h"
#include "EditorSession.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "GroupVisibility.h"
#include "IBasicControls.h"
#include "IGraphics.h"
#include "MainThreadHost.h"
#include "ParamChangeSource.h"
#include "ParamIds.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace {

using Groups = std::set<std::string>;

// One table row. The name doubles as the test's name, set changes the default modes, shown lists
// the groups expected visible, and disabled lists those expected disabled.
struct RuleCase {
  const char* name;
  std::function<void(EditorModes&)> set;
  Groups shown;
  Groups disabled;
};

// Default modes with multiband on and the given band selected; cases assign it over the whole
// struct before further changes.
EditorModes MultiBand(int band) {
  EditorModes modes;
  modes.multiBand = 1;
  modes.activeBand = band;
  return modes;
}

// Stage 0's dual groups. The test adds them to the expected shown set whenever single band has
// stage 0 in dual mode, so the dual cases need not list them.
const Groups kSingleBandDual = {"Clip0", "Clip0Dualclip", "Clip0Dualclipceil", "Clip0Dualcliptone",
                                "Clip0Dualcliptonen"};

// The groups whose shown state the case does not name are hidden; those it does not name as
// disabled are enabled or left alone. Every case starts from the defaults: slot A, peak view,
// loudness view, single band, single ceiling, every stage on, no links, finisher off.
const std::vector<RuleCase>& RuleCases() {
  // Built once as a function-local static and shared by the Rules suite and the enabling test
  // below.
  static const std::vector<RuleCase> cases = {
      {"Defaults",
       [](EditorModes&) {},
       {"ABCOPY0", "PeakDisplay", "LoudnessView", "Clip0", "Clip0Monoclip"},
       {"MBFinalCeil"}},
      {"SlotB",
       [](EditorModes& m) { m.abSlot = 1; },
       {"ABCOPY1", "PeakDisplay", "LoudnessView", "Clip0", "Clip0Monoclip"},
       {"MBFinalCeil"}},
      {"SpectrumAndScores",
       [](EditorModes& m) {
         // Big view 1 and info view 1 replace the peak and loudness displays with the spectrum and
         // the scores.
         m.bigView = 1;
         m.infoView = 1;
       },
       {"ABCOPY0", "SpectrumDisplay", "ScoreView", "Clip0", "Clip0Monoclip"},
       {"MBFinalCeil"}},
      {"UnknownViewsShowNone",
       [](EditorModes& m) {
         // View values beyond the known ones show neither a display nor an info view; only the A/B
         // copy and stage groups remain.
         m.bigView = 3;
         m.infoView = 2;
       },
       {"ABCOPY0", "Clip0", "Clip0Monoclip"},
       {"MBFinalCeil"}},
      {"SingleBandClipResponseShowsStage0",
       [](EditorModes& m) { m.bigView = 2; },
       {"ABCOPY0", "BigSatClipDisplay0", "LoudnessView", "Clip0", "Clip0Monoclip"},
       {"MBFinalCeil"}},
      {"SingleBandDual",
       [](EditorModes& m) { m.stages[0].dualMode = 1; },
       Groups{"ABCOPY0", "PeakDisplay", "LoudnessView"},
       {"MBFinalCeil"}},
      {"SingleBandCeilingLinked",
       [](EditorModes& m) {
         // Linking the ceiling disables Clip0Dualclipceil while the rest of the dual set stays
         // shown.
         m.stages[0].dualMode = 1;
         m.stages[0].linkCeil = 1;
       },
       Groups{"ABCOPY0", "PeakDisplay", "LoudnessView"},
       {"MBFinalCeil", "Clip0Dualclipceil"}},
      {"SingleBandToneLinked",
       [](EditorModes& m) {
         m.stages[0].dualMode = 1;
         m.stages[0].linkTone = 1;
       },
       Groups{"ABCOPY0", "PeakDisplay", "LoudnessView"},
       {"MBFinalCeil", "Clip0Dualcliptonen"}},
      {"SingleBandLinksWhileSingleCeiling",
       [](EditorModes& m) {
         // Links without dual mode still disable the linked dual groups, even though those are
         // hidden.
         m.stages[0].linkCeil = 1;
         m.stages[0].linkTone = 1;
       },
       {"ABCOPY0", "PeakDisplay", "LoudnessView", "Clip0", "Clip0Monoclip"},
       {"MBFinalCeil", "Clip0Dualclipceil", "Clip0Dualcliptonen"}},
      {"Band0",
       [](EditorModes& m) { m = MultiBand(0); },
       {"ABCOPY0", "PeakDisplay", "LoudnessView", "Clip1", "Clip1Monoclip", "MBFinalCeil", "MBFinalVol", "MultiBand",
        "MultiBand1"},
       {"MBFinalCeil"}},
      {"Band1Dual",
       [](EditorModes& m) {
         // Band n shows stage n + 1 and MultiBand n + 1: band 1 gives Clip2 and MultiBand2, and
         // stage 2 in dual mode shows its whole dual set.
         m = MultiBand(1);
         m.stages[2].dualMode = 1;
       },
       {"ABCOPY0", "PeakDisplay", "LoudnessView", "Clip2", "Clip2Dualclip", "Clip2Dualclipceil", "Clip2Dualcliptone",
        "Clip2Dualcliptonen", "MBFinalCeil", "MBFinalVol", "MultiBand", "MultiBand2"},
       {"MBFinalCeil"}},
      {"Band2WithFinisher",
       [](EditorModes& m) {
         m = MultiBand(2);
         // The finisher is the only setting in the table that leaves MBFinalCeil enabled, which is
         // why this case disables nothing.
         m.finisher = 1;
       },
       {"ABCOPY0", "PeakDisplay", "LoudnessView", "Clip3", "Clip3Monoclip", "MBFinalCeil", "MBFinalVol", "MultiBand",
        "MultiBand3"},
       {}},
      {"Band1StageOff",
       [](EditorModes& m) {
         m = MultiBand(1);
         // An inactive stage disables every group of that stage, its mono group included, while
         // its dual groups stay shown.
         m.stages[2].active = 0;
         m.stages[2].dualMode = 1;
       },
       {"ABCOPY0", "PeakDisplay", "LoudnessView", "Clip2", "Clip2Dualclip", "Clip2Dualclipceil", "Clip2Dualcliptone",
        "Clip2Dualcliptonen", "MBFinalCeil", "MBFinalVol", "MultiBand", "MultiBand2"},
       {"MBFinalCeil", "Clip2", "Clip2Monoclip", "Clip2Dualclip", "Clip2Dualclipceil", "Clip2Dualcliptone",
        "Clip2Dualcliptonen"}},
      {"Band1LinksOn",
       [](EditorModes& m) {
         m = MultiBand(1);
         m.stages[2].dualMode = 1;
         m.stages[2].linkCeil = 1;
         m.stages[2].linkTone = 1;
       },
       {"ABCOPY0", "PeakDisplay", "LoudnessView", "Clip2", "Clip2Dualclip", "Clip2Dualclipceil", "Clip2Dualcliptone",
        "Clip2Dualcliptonen", "MBFinalCeil", "MBFinalVol", "MultiBand", "MultiBand2"},
       {"MBFinalCeil", "Clip2Dualclipceil", "Clip2Dualcliptonen"}},
      // A hidden band keeps the enabling of its own switches, so that selecting it again shows it.
      {"HiddenBandFollowsItsSwitches",
       [](EditorModes& m) {
         m = MultiBand(0);
         // Band 0 shows stage 1, yet stage 3's off switch and stage 2's ceiling link still disable
         // their hidden groups.
         m.stages[3].active = 0;
         m.stages[2].linkCeil = 1;
       },
       {"ABCOPY0", "PeakDisplay", "LoudnessView", "Clip1", "Clip1Monoclip", "MBFinalCeil", "MBFinalVol", "MultiBand",
        "MultiBand1"},
       {"MBFinalCeil", "Clip2Dualclipceil", "Clip3", "Clip3Monoclip", "Clip3Dualclip", "Clip3Dualclipceil",
        "Clip3Dualcliptone", "Clip3Dualcliptonen"}},
      {"MultiBandClipResponseShowsTheBandsStage",
       [](EditorModes& m) {
         m = MultiBand(0);
         // In multiband the clip-response view follows the band: band 0 shows BigSatClipDisplay1.
         m.bigView = 2;
       },
       {"ABCOPY0", "BigSatClipDisplay1", "LoudnessView", "Clip1", "Clip1Monoclip", "MBFinalCeil", "MBFinalVol",
        "MultiBand", "MultiBand1"},
       {"MBFinalCeil"}},
      {"BandOutOfRangeShowsNoBand",
       [](EditorModes& m) {
         // Band 3 has no stage, so no Clip group, no numbered MultiBand group and no clip-response
         // display is shown.
         m = MultiBand(3);
         m.bigView = 2;
       },
       {"ABCOPY0", "LoudnessView", "MBFinalCeil", "MBFinalVol", "MultiBand"},
       {"MBFinalCeil"}},
  };
  return cases;
}

class Rules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rules, GiveTheGroupsShownAndDisabled) {
  const RuleCase& c = GetParam();
  EditorModes modes;
  c.set(modes);
  // Copied so the single-band dual set can be added without touching the table.
  Groups shown = c.shown;
  // Dual mode in single band shows the whole dual set of stage 0.
  if (modes.multiBand == 0 && modes.stages[0].dualMode == 1)
    shown.insert(kSingleBandDual.begin(), kSingleBandDual.end());
  const GroupStates states = GroupStatesFor(modes);
  Groups named;
  // Each state must name a group, match the expected shown flag, and be disabled exactly when the
  // case lists it.
  for (const GroupState& state : states) {
    ASSERT_NE(state.group, nullptr);
    named.insert(state.group);
    EXPECT_EQ(state.shown, shown.count(state.group) == 1) << state.group;
    EXPECT_EQ(state.enabling == GroupEnabling::kDisabled, c.disabled.count(state.group) == 1) << state.group;
  }
  // A set drops repeats, so equal sizes mean no group is named twice.
  EXPECT_EQ(named.size(), states.size()) << "each group once";
  // Every group expected to be shown must be among those the rules name at all.
  for (const std::string& group : shown) EXPECT_EQ(named.count(group), 1u) << group;
}

// Each instance is named after its case, so a failure names the setting.
INSTANTIATE_TEST_SUITE_P(Settings, Rules, ::testing::ValuesIn(RuleCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// In every case, the groups listed here come out kUntouched, and every other group is explicitly
// enabled or disabled.
TEST(RulesEnabling, GroupsNoModeDisablesAreLeftAlone) {
  const Groups leftAlone = {"ABCOPY0",
                            "ABCOPY1",
                            "PeakDisplay",
                            "SpectrumDisplay",
                            "BigSatClipDisplay0",
                            "BigSatClipDisplay1",
                            "BigSatClipDisplay2",
                            "BigSatClipDisplay3",
                            "LoudnessView",
                            "ScoreView",
                            "Clip0",
                            "Clip0Monoclip",
                            "Clip0Dualclip",
                            "Clip0Dualcliptone",
                            "MBFinalVol",
                            "MultiBand",
                            "MultiBand1",
                            "MultiBand2",
                            "MultiBand3"};
  for (const RuleCase& c : RuleCases()) {
    EditorModes modes;
    c.set(modes);
    for (const GroupState& state : GroupStatesFor(modes))
      EXPECT_EQ(state.enabling == GroupEnabling::kUntouched, leftAlone.count(state.group) == 1)
          << c.name << " " << state.group;
  }
}

// The plug-in's editor with one panel per switched group attached by the test (the layout of
// the regions comes separately), and a host whose main thread is the test's.
class GroupedEditor {
public:
  // The host is connected before Open, and the group panels come after the layout that Open runs.
  GroupedEditor() {
    plug.SetHostConnection(&host);
    editor.Open();
    AttachGroupControls();
  }
  // Closing before disconnecting lets the close hook run with the host still in place.
  ~GroupedEditor() {
    editor.Close();
    plug.SetHostConnection(nullptr);
  }
  GroupedEditor(const GroupedEditor&) = delete;
  GroupedEditor& operator=(const GroupedEditor&) = delete;

  // One panel per group of the default modes, each a 10 by 1 strip placed one point below the last
  // and attached with the group name as its group. The map is cleared first, because after a
  // reopen it would still hold controls of the graphics that Close released.
  void AttachGroupControls() {
    controls.clear();
    float y = 0.f;
    for (const GroupState& state : GroupStatesFor(EditorModes{})) {
      auto* panel = new iplug::igraphics::IPanelControl(iplug::igraphics::IRECT(0.f, y, 10.f, y + 1.f), {});
      editor.Graphics().AttachControl(panel, -1, state.group);
      controls[state.group] = panel;
      y += 1.f;
    }
  }

  void Set(int paramIdx, double value) { plug.SetParameterAndNotify(paramIdx, false, value); }
  // A change as host automation brings it on the audio thread.
  void SetFromAudioThread(int paramIdx, double value) {
    // Sets the value and reports it with kSourceHost from a thread other than the test's, which is
    // this host's main thread, then waits for it.
    std::thread audio([this, paramIdx, value] {
      plug.GetParam(paramIdx)->Set(value);
      plug.OnParameterChange(paramIdx, kSourceHost, 0);
    });
    audio.join();
  }

  // The attached controls against the rules for the parameters now.
  void ExpectControlsFollowTheParameters() const {
    // Recomputes the rules from the parameters now and checks every panel: hidden exactly when not
    // shown, and disabled only for kDisabled, so an untouched group must read enabled.
    for (const GroupState& state : GroupStatesFor(EditorModesFromParams(plug))) {
      // at() throws for a group that has no panel.
      const iplug::igraphics::IControl& control = *controls.at(state.group);
      EXPECT_EQ(control.IsHidden(), !state.shown) << state.group;
      EXPECT_EQ(control.IsDisabled(), state.enabling == GroupEnabling::kDisabled) << state.group;
    }
  }

  // Hidden and disabled state of every attached control.
  std::map<std::string, std::pair<bool, bool>> Snapshot() const {
    std::map<std::string, std::pair<bool, bool>> out;
    for (const auto& [group, control] : controls) out[group] = {control->IsHidden(), control->IsDisabled()};
    return out;
  }

  // The plug-in is declared before the session that refers to it.
  Ferrolith plug{iplug::InstanceInfo{}, MakeFerrolithEditor};
  ferrolith_test::EditorSession editor{plug};
  // Declared last, the host is destroyed first, after the destructor body has already disconnected
  // it.
  ferrolith_test::MainThreadHost host;
  std::map<std::string, iplug::igraphics::IControl*> controls;
};

// References into one GroupedEditor, so the tests read like those of the other fixtures.
struct Applying : ::testing::Test {
  GroupedEditor grouped;
  Ferrolith& plug = grouped.plug;
  std::map<std::string, iplug::igraphics::IControl*>& controls = grouped.controls;
  void Set(int paramIdx, double value) { grouped.Set(paramIdx, value); }
  void ExpectControlsFollowTheParameters() const { grouped.ExpectControlsFollowTheParameters(); }
};

TEST_F(Applying, AnEditFromTheEditorSwitchesTheGroupsAtOnce) {
  // Changes through the notifying path reach the panels at once, with no idle tick.
  Set(kClip0DualMode, 1.0);
  EXPECT_FALSE(controls["Clip0Dualclip"]->IsHidden());
  EXPECT_TRUE(controls["Clip0Monoclip"]->IsHidden());
  EXPECT_TRUE(controls["Clip1"]->IsHidden());
  ExpectControlsFollowTheParameters();

  Set(kEnableMultiBand, 1.0);
  Set(kActiveBand, 1.0);
  EXPECT_TRUE(controls["Clip0"]->IsHidden());
  EXPECT_FALSE(controls["Clip2"]->IsHidden());
  EXPECT_FALSE(controls["MultiBand2"]->IsHidden());
  ExpectControlsFollowTheParameters();

  // Turning stage 2 off disables even its mono group. Dual mode and the ceiling link set while it
  // is off take effect once it is back on: Clip2 enabled, its ceiling group disabled by the link,
  // its tone group enabled.
  Set(kClip2Active, 0.0);
  EXPECT_TRUE(controls["Clip2"]->IsDisabled());
  EXPECT_TRUE(controls["Clip2Monoclip"]->IsDisabled());
  Set(kClip2DualMode, 1.0);
  Set(kClip2LinkCeilPN_mode, 1.0);
  Set(kClip2Active, 1.0);
  EXPECT_FALSE(controls["Clip2"]->IsDisabled());
  EXPECT_TRUE(controls["Clip2Dualclipceil"]->IsDisabled());
  EXPECT_FALSE(controls["Clip2Dualcliptonen"]->IsDisabled());
  ExpectControlsFollowTheParameters();

  // The clip-response view with band 1 selected shows BigSatClipDisplay2, and the finisher enables
  // MBFinalCeil.
  Set(kBigView_mode, 2.0);
  Set(kInfoView_mode, 1.0);
  Set(kFinisher_Mode, 1.0);
  EXPECT_FALSE(controls["BigSatClipDisplay2"]->IsHidden());
  EXPECT_FALSE(controls["ScoreView"]->IsHidden());
  EXPECT_FALSE(controls["MBFinalCeil"]->IsDisabled());
  ExpectControlsFollowTheParameters();
}

TEST_F(Applying, HostAutomationOnTheAudioThreadWaitsForTheIdleTick) {
  Set(kEnableMultiBand, 1.0);
  Set(kActiveBand, 0.0);
  ASSERT_FALSE(controls["Clip1"]->IsDisabled());
  // The change from the audio thread leaves the panel as it was until the idle tick applies it.
  grouped.SetFromAudioThread(kClip1Active, 0.0);
  EXPECT_FALSE(controls["Clip1"]->IsDisabled()) << "controls touched off the main thread";
  grouped.editor.Idle();
  EXPECT_TRUE(controls["Clip1"]->IsDisabled());
  ExpectControlsFollowTheParameters();
}

TEST(ApplyingInAnyOrder, GivesTheSameEditor) {
  // Twelve changes; three of them, the two stage switches and the finisher, may come as
  // automation.
  const std::vector<std::pair<int, double>> changes = {{kEnableMultiBand, 1.0},       {kActiveBand, 2.0},
                                                       {kClip3Active, 0.0},           {kClip3DualMode, 1.0},
                                                       {kClip1Active, 0.0},           {kClip0LinkCeilPN_mode, 1.0},
                                                       {kBigView_mode, 2.0},          {kFinisher_Mode, 1.0},
                                                       {kPeakDisplayScale_mode, 2.0}, {kClip3LinkTonePN_mode, 1.0},
                                                       {kInfoView_mode, 1.0},         {kClip0DualMode, 1.0}};
  std::vector<std::size_t> order(changes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::map<std::string, std::pair<bool, bool>> first;
  for (int round = 0; round < 4; ++round) {
    // Each round a new instance and editor take the changes in another order (the A/B switch is
    // not among them: it swaps the values themselves); in odd rounds the
    // stage switches come as host automation on the audio thread.
    GroupedEditor grouped;
    for (const std::size_t i : order) {
      const auto& [param, value] = changes[i];
      // In odd rounds these three go through the audio thread and the rest through the notifying
      // path.
      const bool automatable = param == kClip1Active || param == kClip3Active || param == kFinisher_Mode;
      if (automatable && round % 2 == 1) grouped.SetFromAudioThread(param, value);
      else grouped.Set(param, value);
    }
    // The tick applies whatever the automation left pending, so every round is compared in the
    // same state.
    grouped.editor.Idle();
    grouped.ExpectControlsFollowTheParameters();
    // Round 0's hidden and disabled states are the reference for the later rounds.
    if (round == 0) first = grouped.Snapshot();
    else EXPECT_EQ(grouped.Snapshot(), first) << "round " << round;
    // Rotating by five and then reversing from index round gives each round a different order; in
    // round 0 the whole list is reversed.
    std::rotate(order.begin(), order.begin() + 5, order.end());
    std::reverse(order.begin() + round, order.end());
  }
}

TEST_F(Applying, ChangesMadeWhileClosedShowInTheNextEditor) {
  // With the editor closed, these changes reach no panels.
  grouped.editor.Close();
  Set(kEnableMultiBand, 1.0);
  Set(kActiveBand, 1.0);
  Set(kClip2Active, 0.0);
  grouped.editor.Open();
  // The layout applies the rules at its end; these controls come after it, so a change applies
  // them once more.
  grouped.AttachGroupControls();
  // Big view 1 is a change of its own that applies the rules to the new panels, which then show
  // band 1 with stage 2 disabled.
  Set(kBigView_mode, 1.0);
  EXPECT_TRUE(controls["Clip0"]->IsHidden());
  EXPECT_FALSE(controls["Clip2"]->IsHidden());
  EXPECT_TRUE(controls["Clip2"]->IsDisabled());
  ExpectControlsFollowTheParameters();
}

} // namespace

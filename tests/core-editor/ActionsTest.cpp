// The editor's commands through the real plug-in and a host that records every edit: the A/B
// switch and copy button, the output-volume-to-ceiling buttons and the measurement reset. What
// a command changes reaches the host as one edit per parameter, with no lock held meanwhile.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "EditorSession.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IBClickButtonControlOrv.h"
#include "IBSwitchControlOrv.h"
#include "IGraphics.h"
#include "ParamChangeSource.h"
#include "ParamIds.h"
#include "RecordingHost.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace {

using ferrolith_test::EditorSession;
using ferrolith_test::RecordingHost;
using Call = RecordingHost::Call;

// The switch's point (12, 12) lies inside the IRECT(0, 0, 24, 24) that SetUp attaches, and the
// button's point (42, 12) lies inside the IRECT(30, 0, 54, 24) that AttachButton uses, so each
// click reaches the control its helper placed.
constexpr float kSwitchX = 12.f, kSwitchY = 12.f;
constexpr float kButtonX = 42.f, kButtonY = 12.f;

// Values of parameters in the A/B store for slot A and slot B; continuous ones are no round
// numbers, so that any conversion on the way would show.
struct SlotValue {
  // Parameter index; a and b are the plain values for slot A and slot B.
  int param;
  double a;
  double b;
};
// In every row a differs from b, so a swap that skipped any parameter would leave a mismatch. The
// order matters: Held() follows it, so index 3 is the crossover, 4 the stage 0 ceiling and 6 the
// stage 3 drive, as the lock test reads them.
const std::vector<SlotValue> kSlotValues = {
    {kOSMode, 2.0, 3.0},
    {kFinisher_Mode, 1.0, 0.0},
    {kEnableMultiBand, 1.0, 0.0},
    {kMB0CrossOverFreq, 123.456789012345, 250.0},
    {kClip0Ceiling_dBFS, -3.33333333333, -1.0},
    {kClip2Mode, 4.0, 1.0},
    {kClip3SatDrive_pct, 37.1234567, 80.0},
};
// Parameters outside the store: no swap touches them.
const std::vector<SlotValue> kOutsideValues = {{kDelta_mode, 1.0, 1.0},
                                               {kBigView_mode, 1.0, 1.0},
                                               {kActiveBand, 2.0, 2.0}};

// Members are built in declaration order (host, plug-in, then the session that refers to the
// plug-in) and destroyed in reverse, so the session is gone before the plug-in it refers to.
struct Commands : ::testing::Test {
  RecordingHost host;
  Ferrolith plug{iplug::InstanceInfo{}, MakeFerrolithEditor};
  EditorSession editor{plug};

  // The host is connected before anything runs, so every edit from the editor is recorded. The
  // switch bound to kParamAB is attached after Open, which is where the layout runs.
  void SetUp() override {
    plug.SetHostConnection(&host);
    plug.ResetProcessing();
    editor.Open();
    auto& g = editor.Graphics();
    g.AttachControl(new IBSwitchControlOrv(iplug::igraphics::IRECT(0, 0, 24, 24), g.LoadSVG("filemenu_off.svg"),
                                           g.LoadSVG("filemenu_on.svg"), kParamAB));
  }
  // Closes the editor while the host is still connected, then clears the plug-in's pointer to the
  // fixture's host.
  void TearDown() override {
    editor.Close();
    plug.SetHostConnection(nullptr);
  }

  double Value(int param) const { return plug.GetParam(param)->Value(); }
  // Goes through the notifying path, as an edit from the editor would, so the plug-in's change
  // handling runs for each value.
  void Set(int param, double value) { plug.SetParameterAndNotify(param, false, value); }
  void SetSlot(const std::vector<SlotValue>& values, bool slotB) {
    for (const SlotValue& v : values) Set(v.param, slotB ? v.b : v.a);
  }
  // Compares exactly; it is used for the parameters outside the store, whose a and b agree, so
  // either slot gives the same expectation.
  void ExpectSlot(const std::vector<SlotValue>& values, bool slotB, const char* when) {
    for (const SlotValue& v : values) EXPECT_EQ(Value(v.param), slotB ? v.b : v.a) << when << ": parameter " << v.param;
  }
  // The store's values as the parameters hold them (a value set from the editor goes through its
  // normalised form, so it may differ from the one asked for in the last bits).
  std::vector<double> Held() const {
    std::vector<double> out;
    for (const SlotValue& v : kSlotValues) out.push_back(Value(v.param));
    return out;
  }
  // The A/B switch of the editor, clicked.
  void ClickABSwitch() { editor.View().Click(kSwitchX, kSwitchY); }
  // A button of the editor that sends `action` when clicked.
  void AttachButton(int action) {
    auto& g = editor.Graphics();
    g.AttachControl(new IBClickButtonControlOrv(iplug::igraphics::IRECT(30, 0, 54, 24), g.LoadSVG("filemenu_off.svg"),
                                                g.LoadSVG("filemenu_on.svg"), action));
  }
  void ClickButton() { editor.View().Click(kButtonX, kButtonY); }
};

TEST_F(Commands, SwappingTwiceGivesBackExactlyWhatEachSlotHeld) {
  // The outside parameters are set before the snapshot, so constructed holds the store's
  // parameters still at their values from construction.
  SetSlot(kOutsideValues, false);
  const std::vector<double> constructed = Held();
  SetSlot(kSlotValues, false);
  const std::vector<double> slotA = Held();

  // Slot B has never been written, so this first swap must hand back those construction values.
  ClickABSwitch();
  ASSERT_EQ(Value(kParamAB), 1.0);
  EXPECT_EQ(plug.Settings().abSlot, 1);
  EXPECT_EQ(Held(), constructed) << "slot B starts with the values at construction";
  SetSlot(kSlotValues, true);
  const std::vector<double> slotB = Held();

  // Three round trips show that repeated swaps neither drift nor reach the outside parameters.
  for (int round = 0; round < 3; ++round) {
    ClickABSwitch();
    EXPECT_EQ(Value(kParamAB), 0.0);
    EXPECT_EQ(Held(), slotA) << "back to A";
    ClickABSwitch();
    EXPECT_EQ(Value(kParamAB), 1.0);
    EXPECT_EQ(Held(), slotB) << "back to B";
    ExpectSlot(kOutsideValues, false, "outside the store");
  }
  // The sound's settings follow too.
  const GlobalSettings settings = plug.Settings();
  // Slot B is current after the loop, so the settings carry its values: oversampling 3, multiband
  // off, crossover 250, ceiling -1, stage 2 mode 1.
  EXPECT_EQ(settings.osMode, 3);
  EXPECT_EQ(settings.enableMultiBand, 0);
  EXPECT_EQ(settings.mb0CrossOverFreq, 250.0);
  EXPECT_EQ(settings.clipStage[0].ceilingP_dBFS, -1.0);
  EXPECT_EQ(settings.clipStage[2].mode, 1);
}

TEST_F(Commands, TheHostHearsEveryParameterTheSwapChangesAsAnEditOfItsOwn) {
  SetSlot(kSlotValues, false);
  // Clearing here keeps only the swap's edits, not those made by SetSlot.
  host.edits.clear();
  ClickABSwitch();

  // The switch's own edit wraps the swap; each changed parameter is one begin, perform, end.
  ASSERT_GE(host.edits.size(), 3u);
  // The first and last edits are the switch's own begin and end, around everything else.
  EXPECT_EQ(host.edits.front().call, Call::kBegin);
  EXPECT_EQ(host.edits.front().paramIdx, kParamAB);
  EXPECT_EQ(host.edits.back().call, Call::kEnd);
  EXPECT_EQ(host.edits.back().paramIdx, kParamAB);
  std::multiset<int> performed;
  // Walks the edits between the switch's begin and end, skipping the switch's own perform. Each
  // other parameter must form a begin, perform, end triple; i += 2 plus the loop's ++i then lands
  // on the next triple.
  for (size_t i = 1; i + 1 < host.edits.size(); ++i) {
    const RecordingHost::Edit& edit = host.edits[i];
    if (edit.paramIdx == kParamAB) continue;
    ASSERT_EQ(edit.call, Call::kBegin) << i;
    ASSERT_LT(i + 2, host.edits.size());
    EXPECT_EQ(host.edits[i + 1].call, Call::kPerform);
    EXPECT_EQ(host.edits[i + 1].paramIdx, edit.paramIdx);
    // The value sent to the host equals the parameter's normalised value after the swap, so the
    // host heard the final value.
    EXPECT_EQ(host.edits[i + 1].normalized, plug.GetParam(edit.paramIdx)->GetNormalized());
    EXPECT_EQ(host.edits[i + 2].call, Call::kEnd);
    EXPECT_EQ(host.edits[i + 2].paramIdx, edit.paramIdx);
    performed.insert(edit.paramIdx);
    i += 2;
  }
  // Slot B still holds its construction values, compared here with the defaults, so only
  // parameters whose slot A value differs from the default should change. A multiset also catches
  // a parameter performed twice.
  std::multiset<int> changed;
  for (const SlotValue& v : kSlotValues)
    if (v.a != plug.GetParam(v.param)->GetDefault()) changed.insert(v.param);
  EXPECT_EQ(performed, changed) << "each changed parameter once, no other";
}

TEST_F(Commands, WhileTheHostIsToldTheSoundAlreadyHasTheWholeOtherSlotAndNoLockIsHeld) {
  // Slot A is filled, the switch moves to B and B is filled, so the click below swaps back to A.
  SetSlot(kSlotValues, false);
  const std::vector<double> slotA = Held();
  ClickABSwitch();
  SetSlot(kSlotValues, true);

  // At the first edit the host hears, another thread reads the settings the next block takes.
  struct Seen {
    std::atomic<bool> done{false};
    GlobalSettings settings;
  };
  // Shared, so a detached reader still has somewhere to write after the test returns.
  auto seen = std::make_shared<Seen>();
  // Only the first perform of a parameter other than the switch starts a reader; looked is touched
  // only on the test's thread.
  bool looked = false;
  host.onPerform = [&](int param) {
    if (param == kParamAB || looked) return;
    looked = true;
    // If the swap held the settings lock while telling the host, this read would block and done
    // would stay false.
    std::thread reader([this, seen] {
      seen->settings = plug.Settings();
      seen->done = true;
    });
    // Waits at most 200 × 5 ms, about one second, for the reader.
    for (int i = 0; i < 200 && !seen->done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    reader.detach(); // finishes once the lock is free, should the test fail
  };
  ClickABSwitch();
  // Cleared so later edits do not call a hook that captures this test's locals.
  host.onPerform = nullptr;
  ASSERT_TRUE(looked);
  ASSERT_TRUE(seen->done) << "the settings lock was held while the host was told";
  // The reader already saw the whole of slot A at the first edit. Integer modes are compared
  // literally; continuous values are compared as held after SetSlot rather than as typed, since
  // those may differ in the last bits.
  EXPECT_EQ(seen->settings.osMode, 2);
  EXPECT_EQ(seen->settings.finisherMode, 1);
  EXPECT_EQ(seen->settings.enableMultiBand, 1);
  EXPECT_EQ(seen->settings.mb0CrossOverFreq, slotA[3]);
  EXPECT_EQ(seen->settings.clipStage[0].ceilingP_dBFS, slotA[4]);
  EXPECT_EQ(seen->settings.clipStage[2].mode, 4);
  EXPECT_EQ(seen->settings.clipStage[3].satDrive_pct, slotA[6]);
}

TEST_F(Commands, ARecalledSlotOnlyMovesTheSlotAndACopyMakesBothSlotsEqual) {
  SetSlot(kSlotValues, false);
  const std::vector<double> slotA = Held();
  // A state or preset recall sets the slot without swapping.
  plug.GetParam(kParamAB)->Set(1.0);
  plug.SendParameterValueToControls(kParamAB, 1.0, false);
  plug.OnParameterChange(kParamAB, kSourcePresetRecall, -1);
  // The slot index follows the recall, but no stored values are swapped in.
  EXPECT_EQ(plug.Settings().abSlot, 1);
  EXPECT_EQ(Held(), slotA) << "after a recall";

  host.edits.clear();
  // Copy arrives as a UI action; it fills only the other slot, so the host hears nothing.
  plug.OnParameterChange(kActionABCopy, kSourceUI, -1);
  EXPECT_TRUE(host.edits.empty()) << "copying changes no parameter";
  ClickABSwitch();
  EXPECT_EQ(Value(kParamAB), 0.0);
  EXPECT_EQ(Held(), slotA) << "after copy and swap";
  // With both slots equal, the only parameter the swap performs is the switch itself.
  EXPECT_EQ(host.PerformedParams(), std::vector<int>{kParamAB}) << "both slots equal: nothing else changes";
}

TEST_F(Commands, TheStoredSlotComesBackFromASavedState) {
  SetSlot(kSlotValues, false);
  const std::vector<double> slotA = Held();
  ClickABSwitch();
  SetSlot(kSlotValues, true);
  const std::vector<double> slotB = Held();
  // The state is saved while slot B is current and slot A sits in the store.
  iplug::IByteChunk state;
  ASSERT_TRUE(plug.SerializeStateChunk(state));

  // A fresh instance with its own host, so only the chunk carries over.
  RecordingHost otherHost;
  Ferrolith restored{iplug::InstanceInfo{}, MakeFerrolithEditor};
  restored.SetHostConnection(&otherHost);
  ASSERT_GT(restored.UnserializeStateChunk(state, 0), 0);
  // Recall notification after loading, as a host gives it after setting a state.
  restored.OnAllParametersChanged(kSourcePresetRecall);
  auto held = [&restored] {
    std::vector<double> out;
    for (const SlotValue& v : kSlotValues) out.push_back(restored.GetParam(v.param)->Value());
    return out;
  };
  // The state document keeps six decimals, the current values and the stored ones alike.
  auto expectNear = [](const std::vector<double>& got, const std::vector<double>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    // 5e-7 covers rounding to six decimals: -3.33333333333 kept as -3.333333 is about 3.3e-7 away.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 5e-7) << i;
  };
  // The current values come back as slot B. Switching to 0 brings slot A out of the store, and
  // switching to 1 brings B back.
  expectNear(held(), slotB);
  restored.SetParameterAndNotify(kParamAB, false, 0.0);
  expectNear(held(), slotA);
  restored.SetParameterAndNotify(kParamAB, false, 1.0);
  expectNear(held(), slotB);
  restored.SetHostConnection(nullptr);
}

// One button press: its action, the clip stage, the ceiling and dual mode set before the press,
// and the output volume expected after it.
struct MatchCase {
  int action;
  int stage;
  double ceiling;
  int dualMode;
  double expectedVolume; // NaN: unchanged
};

// Reuses the Commands fixture, so the host records every edit and the A/B switch is attached as
// well.
class MatchOutputToCeiling : public Commands, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(MatchOutputToCeiling, SetsTheStagesOutputVolumeAsOneEditFromTheButton) {
  const MatchCase& c = GetParam();
  const int volume = ClipParamIdx(c.stage, kClipOutputVolumeOffset);
  // Ceiling and dual mode are set through the notifying path before the button exists.
  Set(ClipParamIdx(c.stage, kClipCeilingPOffset), c.ceiling);
  Set(ClipParamIdx(c.stage, kClipDualModeOffset), c.dualMode);
  const double before = Value(volume);
  AttachButton(c.action);
  // Drops the setup's edits so only the button's are counted.
  host.edits.clear();
  ClickButton();
  // True only for NaN: such cases expect the volume untouched and no edit at all.
  if (c.expectedVolume != c.expectedVolume) {
    EXPECT_EQ(Value(volume), before);
    EXPECT_TRUE(host.edits.empty());
    return;
  }
  // Otherwise the volume becomes the negated ceiling (-6.5 dBFS gives 6.5) and reaches the host as
  // exactly one begin, perform, end.
  EXPECT_EQ(Value(volume), c.expectedVolume);
  ASSERT_EQ(host.edits.size(), 3u);
  EXPECT_EQ(host.edits[0].call, Call::kBegin);
  EXPECT_EQ(host.edits[1].paramIdx, volume);
  EXPECT_EQ(host.edits[1].normalized, plug.GetParam(volume)->GetNormalized());
  EXPECT_EQ(host.edits[2].call, Call::kEnd);
  // The sound's settings for that stage follow the parameter.
  EXPECT_EQ(plug.Settings().clipStage[static_cast<size_t>(c.stage)].outputVolume_dB, c.expectedVolume);
}

// NaN marks a case where the button must change nothing; it is detected by the x != x test above.
constexpr double kUnchanged = __builtin_nan("");
// Dual mode on blocks the match, and a ceiling of 0 dBFS yields no edit. The other cases set the
// negated ceiling on stages 1, 3 and 2.
INSTANTIATE_TEST_SUITE_P(Stages, MatchOutputToCeiling,
                         ::testing::Values(MatchCase{kActionClip1MatchOutputToCeil, 1, -3.0, 0, 3.0},
                                           MatchCase{kActionClip1MatchOutputToCeil, 1, -3.0, 1, kUnchanged},
                                           MatchCase{kActionClip3MatchOutputToCeil, 3, -6.5, 0, 6.5},
                                           MatchCase{kActionClip2MatchOutputToCeil, 2, -0.25, 0, 0.25},
                                           MatchCase{kActionClip0MatchOutputToCeil, 0, 0.0, 0, kUnchanged}));

TEST_F(Commands, ResetMeasurementClearsTheMeasurementsAtTheNextBlock) {
  // Blocks of 512 frames; both input channels share the loud buffer at 0.5.
  std::vector<double> loud(512, 0.5), silent(512, 0.0), outL(512), outR(512);
  double* in[2] = {loud.data(), loud.data()};
  double* out[2] = {outL.data(), outR.data()};
  // Twenty loud blocks push the input peak readout above 0.4 before the reset.
  for (int i = 0; i < 20; ++i) plug.ProcessAudioBlock(in, out, 512);
  ASSERT_GT(plug.Engine().Readouts().peakMaxIn.load(), 0.4);
  AttachButton(kActionResetMeasurement);
  // The click only asks for a reset; the silent block that follows is where both peaks must read
  // zero.
  ClickButton();
  in[0] = in[1] = silent.data();
  plug.ProcessAudioBlock(in, out, 512);
  EXPECT_EQ(plug.Engine().Readouts().peakMaxIn.load(), 0.0);
  EXPECT_EQ(plug.Engine().Readouts().peakMaxOut.load(), 0.0);
}

} // namespace

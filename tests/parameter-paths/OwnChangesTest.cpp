// Changes the plug-in makes to its own parameters, as the host hears them through the VST3
// interfaces: after a preset chosen in the editor's menu or with its buttons, a reset to the
// defaults, a preset file, an A/B swap or a clip-settings command, every parameter whose value
// changed reached the host's component handler as an edit of its own (begin, perform, end), and
// the last value the host heard is the one the controller gives. A host that was not told would
// replay its stale values through automation.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ControlTag.h"
#include "EditorSession.h"
#include "Ferrolith.h"
#include "HostSession.h"
#include "MenuDriver.h"
#include "ParamChangeSource.h"
#include "ParamIds.h"

namespace pathtest {

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ferrolith::Ferrolith;
using ferrolith_test::EditorSession;
using Call = ferrolith::host::ComponentHandler::Call;

constexpr float kPresetNextX = 610.f, kPresetButtonY = 20.f;
constexpr float kABSwitchX = 197.f, kABSwitchY = 20.f;

struct Fixture {
  HostSession session{Settings{}};
  EditorSession editor{session.Plug()};

  Fixture() { editor.Open(); }
  ~Fixture() { editor.Close(); }

  std::vector<double> ControllerValues() const {
    std::vector<double> values;
    for (int id = 0; id < ferrolith::kParamCount; ++id)
      values.push_back(session.plugin->Controller()->getParamNormalized(static_cast<ParamID>(id)));
    return values;
  }
  bool ChoosePreset(const std::vector<std::string>& path) {
    ferrolith_test::ClickControl(editor, ferrolith::kCtrlTagPresetMenu);
    return ferrolith_test::Choose(editor, path);
  }
  void Command(int action) { session.Plug().OnParameterChange(action, ferrolith::kSourceUI, -1); }
};

struct OwnChange {
  const char* name;
  std::function<void(Fixture&)> setup;
  std::function<void(Fixture&)> act;
};

void PrintTo(const OwnChange& change, std::ostream* os) { *os << change.name; }

void ChooseHardHit(Fixture& f) { ASSERT_TRUE(f.ChoosePreset({"Drums", "Hard Hit"})); }

std::string PresetFileOfHardHit(Fixture& f) {
  ChooseHardHit(f);
  const std::string path = f.session.Plug().Paths().DataFolderPath() + "/Heard.ovs";
  EXPECT_TRUE(f.session.Plug().SavePresetFile(path));
  EXPECT_TRUE(f.ChoosePreset({"Reset to default"}));
  return path;
}

const OwnChange kOwnChanges[] = {
    {"a preset from the menu", [](Fixture&) {}, ChooseHardHit},
    {"the next preset button", ChooseHardHit, [](Fixture& f) { f.editor.View().Click(kPresetNextX, kPresetButtonY); }},
    {"Reset to default", ChooseHardHit, [](Fixture& f) { ASSERT_TRUE(f.ChoosePreset({"Reset to default"})); }},
    {"a preset file", [](Fixture& f) { PresetFileOfHardHit(f); },
     [](Fixture& f) {
       ASSERT_TRUE(f.session.Plug().LoadPresetFile(f.session.Plug().Paths().DataFolderPath() + "/Heard.ovs"));
     }},
    {"the A/B switch", ChooseHardHit, [](Fixture& f) { f.editor.View().Click(kABSwitchX, kABSwitchY); }},
    {"the clip settings reset", ChooseHardHit, [](Fixture& f) { f.Command(ferrolith::kActionClipReset); }},
    {"the clip settings pasted",
     [](Fixture& f) {
       f.Command(ferrolith::kActionClipCopy);
       ChooseHardHit(f);
     },
     [](Fixture& f) { f.Command(ferrolith::kActionClipPaste); }},
};

struct OwnChangesReachTheHost : ::testing::TestWithParam<OwnChange> {};

TEST_P(OwnChangesReachTheHost, EveryChangedParameterIsAnEditWhoseLastValueIsTheControllers) {
  Fixture f;
  ASSERT_TRUE(f.session.Ok());
  GetParam().setup(f);
  const std::vector<double> before = f.ControllerValues();
  f.session.handler.Forget();
  GetParam().act(f);
  const std::vector<double> after = f.ControllerValues();
  // Sent at once, unless the notifier was sending just then: it carries the rest at once after.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const auto calls = f.session.handler.Calls();

  int changed = 0;
  for (int id = 0; id < ferrolith::kParamCount; ++id) {
    const auto at = static_cast<size_t>(id);
    const bool heard = std::any_of(calls.begin(), calls.end(), [id](const auto& c) { return c.id == ParamID(id); });
    if (before[at] == after[at] && !heard) continue;
    changed += before[at] != after[at] ? 1 : 0;
    // The host's view of the parameter: the value of its last performEdit, inside begin and end.
    std::optional<double> last;
    int open = 0;
    bool framed = true;
    for (const auto& c : calls) {
      if (c.id != ParamID(id)) continue;
      if (c.call == Call::kBegin) ++open;
      if (c.call == Call::kEnd) --open;
      if (c.call == Call::kPerform) {
        framed = framed && open > 0;
        last = c.value;
      }
    }
    ASSERT_TRUE(last.has_value()) << "parameter " << id << " changed and the host never heard of it";
    EXPECT_EQ(*last, after[at]) << "parameter " << id;
    EXPECT_TRUE(framed && open == 0) << "parameter " << id << ": an edit outside begin and end";
  }
  EXPECT_GT(changed, 1);
}

INSTANTIATE_TEST_SUITE_P(Commands, OwnChangesReachTheHost, ::testing::ValuesIn(kOwnChanges));

// The host restored the state and reads the values itself (Ardour 7.3, asked to read them
// again after its own preset load, marks that preset as modified).
TEST(StateRestoredByTheHost, IsNeitherEchoedAsEditsNorAskedToBeReadAgain) {
  Fixture source;
  ASSERT_TRUE(source.session.Ok());
  ChooseHardHit(source);
  std::vector<uint8_t> state;
  ASSERT_TRUE(source.session.plugin->GetState(state));

  Fixture f;
  ASSERT_TRUE(f.session.Ok());
  ferrolith::host::ComponentHandler& handler = f.session.handler;
  handler.Forget();
  {
    const ferrolith::host::HostCallMark restoring(handler, 1);
    ASSERT_EQ(f.session.plugin->SetState(state), kResultOk);
  }
  EXPECT_EQ(f.ControllerValues(), source.ControllerValues());
  // The host restored the state and reads the values itself: it is not asked to, neither in its
  // call nor afterwards (this host offers no run loop: the notifier or its next call would carry it).
  f.session.plugin->Processor()->setProcessing(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  handler.Locked([](const ferrolith::host::ComponentHandler& h) {
    EXPECT_TRUE(h.calls.empty());
    EXPECT_TRUE(std::none_of(h.restartFlags.begin(), h.restartFlags.end(),
                             [](int32 flags) { return (flags & kParamValuesChanged) != 0; }));
    return 0;
  });
}

} // namespace

} // namespace pathtest

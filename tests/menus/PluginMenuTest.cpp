// The plug-in menu through the real plug-in: its items and check marks, toggles and the list
// sub-menu setting parameters, the scale items, the commands and the links.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ControlTag.h"
#include "EditorSession.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IGraphics.h"
#include "IPopupMenuControl.h"
#include "ISBInfoMenuOrv.h"
#include "MenuDriver.h"
#include "ParamIds.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace {

using namespace ferrolith_test;
using ferrolith::editor::ISBInfoMenuOrv;

// Links chosen in the menu are collected in opened instead of being opened, so the tests can
// compare them and nothing outside starts.
struct PluginMenu : ::testing::Test {
  Ferrolith plug{iplug::InstanceInfo{}, MakeFerrolithEditor};
  EditorSession editor{plug};
  std::vector<std::string> opened;

  void SetUp() override {
    editor.Open();
    // The opener reports success; tests that need a failure replace it with one that returns
    // false, or with nullptr.
    Menu().SetLinkOpener([this](const std::string& link) {
      opened.push_back(link);
      return true;
    });
  }
  ISBInfoMenuOrv& Menu() {
    // The control found under kCtrlTagPluginMenu is cast to ISBInfoMenuOrv; the tests rely on that
    // tag holding this class.
    return *dynamic_cast<ISBInfoMenuOrv*>(editor.Graphics().FindControlByTag(kCtrlTagPluginMenu));
  }
  const iplug::igraphics::IPopupMenu& OpenMenu() {
    ClickControl(editor, kCtrlTagPluginMenu);
    const auto* menu = OpenPanel(editor);
    EXPECT_NE(menu, nullptr);
    return *menu;
  }
  double Value(int param) { return plug.GetParam(param)->Value(); }
};

// The whole main panel, separators included. The GUI scale sub-menu runs from 100 % to 300 % in
// steps of 25 with nothing checked at the start, and "Offline oversampling" starts with "1:1" and
// "Off" before the factors.
TEST_F(PluginMenu, OpensWithTheEntriesInTableOrder) {
  const auto& menu = OpenMenu();
  const std::vector<std::string> expected = {">> Plugin menu <<",
                                             "--",
                                             "About ...",
                                             "--",
                                             "Open manual ...",
                                             "Change log ...",
                                             "Download ...",
                                             "--",
                                             "Check for update ...",
                                             "Auto update check",
                                             "--",
                                             "Open data folder ...",
                                             "--",
                                             "Tooltips",
                                             "--",
                                             "Reset GUI scale",
                                             "Set min GUI scale",
                                             "GUI scale",
                                             "--",
                                             "Disable displays",
                                             "Disable meters",
                                             "Disable sat response",
                                             "--",
                                             "Offline oversampling",
                                             "Smart silence processing",
                                             "Delta limit"};
  EXPECT_EQ(ItemTexts(menu), expected);
  EXPECT_EQ(ItemTexts(*SubMenu(menu, "GUI scale")),
            (std::vector<std::string>{"100%", "125%", "150%", "175%", "200%", "225%", "250%", "275%", "300%"}));
  EXPECT_TRUE(CheckedTexts(*SubMenu(menu, "GUI scale")).empty());
  EXPECT_EQ(ItemTexts(*SubMenu(menu, "Offline oversampling")),
            (std::vector<std::string>{"1:1", "Off", "2x", "4x", "8x", "16x", "32x", "64x", "128x", "256x"}));
}

struct Toggle {
  int param;
  const char* text;
};

// Runs the toggle test once for each entry that Toggles returns.
class PluginMenuToggle : public PluginMenu, public ::testing::WithParamInterface<Toggle> {};

TEST_P(PluginMenuToggle, TheCheckMarkShowsTheParameterAndChoosingFlipsIt) {
  const Toggle t = GetParam();
  // Starting from both off and on, the check mark must match the parameter, choosing must set 1 -
  // start, and the menu must close afterwards.
  for (double start : {0.0, 1.0}) {
    plug.SetParameterAndNotify(t.param, false, start);
    const auto& menu = OpenMenu();
    const auto checked = CheckedTexts(menu);
    EXPECT_EQ(std::find(checked.begin(), checked.end(), t.text) != checked.end(), start == 1.0) << t.text;
    ASSERT_TRUE(Choose(editor, {t.text}));
    EXPECT_EQ(Value(t.param), 1.0 - start) << t.text;
    EXPECT_FALSE(editor.Graphics().IsPopupMenuOpen());
  }
}

// The automatic update check is a switch only in a build with a version service.
std::vector<Toggle> Toggles() {
  // Each toggle pairs a parameter with its item text; choosing the item switches the parameter
  // between 0 and 1.
  std::vector<Toggle> toggles = {{kTooltips_mode, "Tooltips"},
                                 {kDisableDisplayAnimations, "Disable displays"},
                                 {kDisableMeterAnimations, "Disable meters"},
                                 {kDisableResponseAnimations, "Disable sat response"},
                                 {kSmartSilence_mode, "Smart silence processing"},
                                 {kDeltaClip_mode, "Delta limit"}};
  // The automatic update check is added only when FERROLITH_UPDATE_SERVICE is a non-empty string.
  if (!std::string(FERROLITH_UPDATE_SERVICE).empty()) toggles.push_back({kAutoUpdateCheck_mode, "Auto update check"});
  return toggles;
}

INSTANTIATE_TEST_SUITE_P(Toggles, PluginMenuToggle, ::testing::ValuesIn(Toggles()));

// Even with its parameter at 1 the item is greyed out and shows no check mark, and choosing it
// leaves the value at 1.
TEST_F(PluginMenu, WithoutAVersionServiceTheAutomaticCheckIsGreyedOutUnmarkedAndInert) {
  if (!std::string(FERROLITH_UPDATE_SERVICE).empty()) GTEST_SKIP() << "this build has a version service";
  plug.SetParameterAndNotify(kAutoUpdateCheck_mode, false, 1.0);
  const auto& menu = OpenMenu();
  const std::vector<std::string> disabled = DisabledTexts(menu);
  EXPECT_NE(std::find(disabled.begin(), disabled.end(), "Auto update check"), disabled.end());
  const std::vector<std::string> checked = CheckedTexts(menu);
  EXPECT_EQ(std::find(checked.begin(), checked.end(), "Auto update check"), checked.end());
  Choose(editor, {"Auto update check"});
  EXPECT_EQ(Value(kAutoUpdateCheck_mode), 1.0);
  editor.View().Click(900, 700); // the menu stays open over a disabled item; close it
}

// The value is the item's index in the sub-menu: 2 marks "2x" (after "1:1" and "Off"), and "16x"
// at index 5 sets 5. Choosing the marked item again keeps 5 and does not switch it off.
TEST_F(PluginMenu, OfflineOversamplingMarksTheCurrentFactorAndSetsTheChosenOne) {
  plug.SetParameterAndNotify(kOSOfflineMode, false, 2.0);
  const auto& menu = OpenMenu();
  EXPECT_EQ(CheckedTexts(*SubMenu(menu, "Offline oversampling")), std::vector<std::string>{"2x"});
  ASSERT_TRUE(Choose(editor, {"Offline oversampling", "16x"}));
  EXPECT_EQ(Value(kOSOfflineMode), 5.0);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Offline oversampling", "16x"})); // the marked item again
  EXPECT_EQ(Value(kOSOfflineMode), 5.0);
}

// Every scale item sets both the parameter and the session's guiScale. The last one, 125 %, is
// item 1 of the group, and the draw scale follows only once Idle has run.
TEST_F(PluginMenu, ScaleItemsStoreTheirIndexAndSetTheScale) {
  const std::vector<std::pair<const char*, double>> cases = {
      {"200%", 2.0}, {"100%", 1.0}, {"275%", 2.75}, {"300%", 3.0}, {"125%", 1.25}};
  for (const auto& [text, scale] : cases) {
    OpenMenu();
    ASSERT_TRUE(Choose(editor, {"GUI scale", text}));
    EXPECT_DOUBLE_EQ(Value(kGUIScale), scale) << text;
    EXPECT_DOUBLE_EQ(plug.Settings().guiScale, scale) << text;
  }
  EXPECT_EQ(Menu().ChosenGroupItem(), 1);
  editor.Idle();
  EXPECT_FLOAT_EQ(editor.Graphics().GetDrawScale(), 1.25f);
}

// With room for a 1920 × 1200 window, both 300 % and 200 % end at 1.66, and the parameter reports
// that scale as well. 150 % fits and is taken as it is.
TEST_F(PluginMenu, AScaleTheDesktopHasNoRoomForStopsAtTheLargestThatFits) {
  editor.Graphics().SetWindowRoom({1920, 1200});
  for (const char* text : {"300%", "200%"}) {
    OpenMenu();
    ASSERT_TRUE(Choose(editor, {"GUI scale", text}));
    editor.Idle();
    EXPECT_FLOAT_EQ(editor.Graphics().GetDrawScale(), 1.66f) << text;
    // The parameter, and what the session stores, show the scale the editor took.
    EXPECT_DOUBLE_EQ(Value(kGUIScale), 1.66) << text;
  }
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"GUI scale", "150%"}));
  editor.Idle();
  EXPECT_FLOAT_EQ(editor.Graphics().GetDrawScale(), 1.5f);
  EXPECT_DOUBLE_EQ(Value(kGUIScale), 1.5);
}

// The first reset takes 2.0 to 1.0, but a second reset from 1.0 gives 1.25, so "Reset GUI scale"
// does not always mean 1.0; "Set min GUI scale" then gives 1.0.
TEST_F(PluginMenu, ScaleCommandsResetAndMinimise) {
  plug.SetParameterAndNotify(kGUIScale, false, 2.0);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Reset GUI scale"}));
  EXPECT_DOUBLE_EQ(Value(kGUIScale), 1.0);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Reset GUI scale"}));
  EXPECT_DOUBLE_EQ(Value(kGUIScale), 1.25);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Set min GUI scale"}));
  EXPECT_DOUBLE_EQ(Value(kGUIScale), 1.0);
}

// The manual and change log come from the test resources, and the data folder is its own path.
// Which items are greyed depends on the two build constants. The opened links must match the
// choices in their order, and no dialog may appear.
TEST_F(PluginMenu, LinksOpenTheShippedManualAndChangeLogAndTheDataFolder) {
  const std::string resources = FERROLITH_TEST_RESOURCES;
  std::vector<const char*> items = {"Open manual ...", "Change log ...", "Open data folder ..."};
  std::vector<std::string> expected = {resources + "/manual/index.html", resources + "/CHANGELOG.txt",
                                       plug.Paths().DataFolderPath()};
  // The download page needs the maker's web address, which a build may leave out.
  const std::string site = FERROLITH_VENDOR_URL;
  std::vector<std::string> expectedDisabled;
  if (site.empty()) expectedDisabled.emplace_back("Download ...");
  if (std::string(FERROLITH_UPDATE_SERVICE).empty()) expectedDisabled.emplace_back("Auto update check");
  EXPECT_EQ(DisabledTexts(OpenMenu()), expectedDisabled);
  editor.View().Click(900, 700); // dismissed
  if (!site.empty()) {
    items.push_back("Download ...");
    // The download link is the vendor address with "/products/Ferrolith#Changelog" added.
    expected.push_back(site + "/products/Ferrolith#Changelog");
  }
  for (const char* item : items) {
    OpenMenu();
    ASSERT_TRUE(Choose(editor, {item}));
  }
  EXPECT_EQ(opened, expected);
  EXPECT_FALSE(editor.Graphics().IsDialogOpen());
}

// Without a vendor address, choosing the greyed Download opens nothing and shows no dialog. After
// that, an opener that returns false must bring up "Could not open".
TEST_F(PluginMenu, ADisabledLinkOpensNothingAndAFailedOneSaysSo) {
  if (std::string(FERROLITH_VENDOR_URL).empty()) {
    OpenMenu();
    Choose(editor, {"Download ..."});
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(editor.Graphics().IsDialogOpen());
    editor.View().Click(900, 700); // the menu stays open over a disabled item; close it
  }
  Menu().SetLinkOpener([](const std::string&) { return false; });
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Open manual ..."}));
  EXPECT_EQ(editor.Graphics().DialogTitle(), "Could not open");
  // The manual's path runs longer than a line: it wraps inside the box (see the picture).
  editor.View().RenderAll();
  editor.View().WritePNG(FERROLITH_TEST_OUTPUT "/open-failed.png");
}

// The desktop's own opener, which starts but then ends with xdg-open's "no method available":
// the failure shows at a later tick, as the editor says any other failure to open.
TEST_F(PluginMenu, AnOpenerThatStartsButCannotOpenTheManualIsReported) {
  namespace fs = std::filesystem;
  // A fresh folder holds an xdg-open script that always exits with 3, and becomes the only PATH
  // entry while the item is chosen.
  const fs::path dir = fs::path(FERROLITH_TEST_OUTPUT) / "failing-opener";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "xdg-open") << "#!/bin/sh\nexit 3\n";
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", dir.c_str(), 1);
  Menu().SetLinkOpener(nullptr); // the graphics' own opener
  OpenMenu();
  const bool chosen = Choose(editor, {"Open manual ..."});
  // PATH is put back before the ASSERT, so a failed choice cannot leave the rest of the run with
  // the fake PATH.
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(chosen);
  EXPECT_FALSE(editor.Graphics().IsDialogOpen()); // started, not waited for
  // Ticks the timer up to 500 times, 10 ms apart, about five seconds in all, until the failure
  // dialog appears.
  for (int i = 0; i < 500 && !editor.Graphics().IsDialogOpen(); ++i) {
    editor.Graphics().OnTimer(0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(editor.Graphics().IsDialogOpen());
}

// Choosing the title and clicking outside both close the menu; neither changes a parameter, opens
// a link or shows a dialog.
TEST_F(PluginMenu, TheTitleOrDismissingChangesNothing) {
  const double tooltips = Value(kTooltips_mode);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {">> Plugin menu <<"}));
  EXPECT_FALSE(editor.Graphics().IsPopupMenuOpen());
  OpenMenu();
  editor.View().Click(900, 700); // outside every panel
  EXPECT_FALSE(editor.Graphics().IsPopupMenuOpen());
  EXPECT_EQ(Value(kTooltips_mode), tooltips);
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(editor.Graphics().IsDialogOpen());
}

// Choosing About shows no dialog at once; it appears only after the next Idle.
TEST_F(PluginMenu, AboutShowsTheAboutBoxAtTheNextTick) {
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"About ..."}));
  EXPECT_FALSE(editor.Graphics().IsDialogOpen());
  editor.Idle();
  EXPECT_TRUE(editor.Graphics().IsDialogOpen());
  editor.View().RenderAll();
  editor.View().WritePNG(FERROLITH_TEST_OUTPUT "/about-box.png");
}

TEST_F(PluginMenu, TheMenuDrawsOverTheEditor) {
  OpenMenu();
  editor.View().RenderAll();
  editor.View().WritePNG(FERROLITH_TEST_OUTPUT "/plugin-menu.png");
  // The sample is taken 3 pixels inside the bottom-left corner of the main panel; red and green
  // above 230 show that the panel's light fill was drawn over the editor's dark background.
  const auto& panel = editor.Graphics().GetPopupMenuControl()->GetPanels().at(0);
  const auto c = editor.View().Pixel(static_cast<int>(panel.rect.L) + 3, static_cast<int>(panel.rect.B) - 3);
  EXPECT_GT(c.R, 230);
  EXPECT_GT(c.G, 230);
}

} // namespace

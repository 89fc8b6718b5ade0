// The preset menu through the real plug-in: its structure, factory and user presets applied
// from the menu and the buttons, reset, load and save through the prompts, and user preset
// files with odd or long names, or very many of them.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ControlTag.h"
#include "EditorSession.h"
#include "FakeChooserProgram.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IBPresetMenuNewOrv.h"
#include "IGraphics.h"
#include "MenuDriver.h"
#include "MenuText.h"
#include "ParamIds.h"
#include "Waiting.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace {

using namespace ferrolith_test;
using ferrolith::editor::IBPresetMenuNewOrv;
namespace fs = std::filesystem;

// View coordinates of the step-back and step-forward buttons. A click there moves the menu's
// position by one and applies the preset at the new position.
constexpr float kPrevX = 584.f, kNextX = 610.f, kButtonY = 20.f;

// Each test gets a fresh plug-in built with the real editor factory, and a session that opens that
// editor. Menu(), OpenMenu() and CurrentName() read back what a click or a choice did.
struct PresetMenu : ::testing::Test {
  Ferrolith plug{iplug::InstanceInfo{}, MakeFerrolithEditor};
  // Declared after plug because members are built in declaration order, and the session is handed
  // the plug-in when it is constructed.
  EditorSession editor{plug};

  void SetUp() override {
    // Only regular files are removed, so user presets saved by an earlier test cannot show up in
    // the User submenu or push back the positions after the factory ones.
    for (const auto& entry : fs::directory_iterator(plug.Paths().DataFolderPath()))
      if (entry.is_regular_file()) fs::remove(entry.path());
    // The editor is opened after the folder is emptied, so it starts with no user presets to list.
    editor.Open();
  }
  IBPresetMenuNewOrv& Menu() {
    // The cast result is dereferenced as is, so the tag must name an IBPresetMenuNewOrv in the
    // open editor. After Close and Open, this finds the rebuilt control.
    return *dynamic_cast<IBPresetMenuNewOrv*>(editor.Graphics().FindControlByTag(kCtrlTagPresetMenu));
  }
  const iplug::igraphics::IPopupMenu& OpenMenu() {
    // Opening the menu is a click on the control. Choose then walks the panel it shows by item
    // text.
    ClickControl(editor, kCtrlTagPresetMenu);
    const auto* menu = OpenPanel(editor);
    EXPECT_NE(menu, nullptr);
    return *menu;
  }
  // Name of the preset at the plug-in's current index, which a menu choice or a button step sets.
  std::string CurrentName() { return plug.GetPreset(plug.GetCurrentPresetIdx())->name; }
  // Writes the plug-in's present parameter values, so callers set the ceiling first. The file goes
  // to the data folder that the User submenu is built from.
  std::string SaveUserPreset(const std::string& fileName) {
    const std::string path = plug.Paths().DataFolderPath() + "/" + fileName;
    EXPECT_TRUE(plug.SavePresetFile(path));
    return path;
  }
};

TEST_F(PresetMenu, ShowsTheCommandsInitAndTheFactoryGroups) {
  const auto& menu = OpenMenu();
  const std::vector<std::string> expected = {">> Preset menu <<",
                                             "--",
                                             "Load preset ...",
                                             "Reset to default",
                                             "--",
                                             "Save preset ...",
                                             "Save as default",
                                             "--",
                                             "Init",
                                             "General",
                                             "Master",
                                             "Drums",
                                             "Bass",
                                             "Guitar"};
  // Compared whole, so order, separators and the absence of a User entry all count; SetUp left the
  // data folder empty.
  EXPECT_EQ(ItemTexts(menu), expected);
  EXPECT_EQ(ItemTexts(*SubMenu(menu, "Drums")),
            (std::vector<std::string>{"Distortion", "Enhance", "Front", "Hard Hit", "MB Mix", "Slam"}));
}

TEST_F(PresetMenu, AChosenFactoryPresetIsAppliedAndTheButtonsStepOnFromIt) {
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Drums", "Hard Hit"}));
  EXPECT_EQ(CurrentName(), "Hard Hit");
  // Factory presets are numbered in menu order from Init at 0. In the Drums group, Front, Hard Hit
  // and MB Mix sit at 18, 19 and 20.
  EXPECT_EQ(Menu().CurrentPosition(), 19);
  editor.View().Click(kNextX, kButtonY);
  EXPECT_EQ(CurrentName(), "MB Mix");
  editor.View().Click(kPrevX, kButtonY);
  editor.View().Click(kPrevX, kButtonY);
  // 19 plus one is 20 (MB Mix), then minus two is 18 (Front).
  EXPECT_EQ(CurrentName(), "Front");
  EXPECT_EQ(Menu().CurrentPosition(), 18);
}

TEST_F(PresetMenu, TwoQuickClicksOnAButtonStepTwice) {
  // The second click of a double click is a click of its own.
  editor.View().DoubleClick(kNextX, kButtonY);
  // From Init at 0, two steps forward give 2, and two steps back return to 0.
  EXPECT_EQ(Menu().CurrentPosition(), 2);
  editor.View().DoubleClick(kPrevX, kButtonY);
  EXPECT_EQ(Menu().CurrentPosition(), 0);
  EXPECT_EQ(CurrentName(), "Init");
}

TEST_F(PresetMenu, TheButtonsStopAtBothEnds) {
  // Read before the click, so the check below shows that no preset was applied at the lower end.
  const double ceiling = plug.GetParam(kClip0Ceiling_dBFS)->Value();
  editor.View().Click(kPrevX, kButtonY); // position 0: nothing before it
  EXPECT_EQ(Menu().CurrentPosition(), 0);
  EXPECT_EQ(plug.GetParam(kClip0Ceiling_dBFS)->Value(), ceiling);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Guitar", "More Volume"}));
  // With no user presets, More Volume at 25 is the last position, so the step forward is ignored.
  EXPECT_EQ(Menu().CurrentPosition(), 25);
  editor.View().Click(kNextX, kButtonY);
  EXPECT_EQ(Menu().CurrentPosition(), 25);
  EXPECT_EQ(CurrentName(), "More Volume");
}

TEST_F(PresetMenu, ResetToDefaultReturnsEveryParameterAndKeepsThePosition) {
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Master", "Maximizer"}));
  const int position = Menu().CurrentPosition();
  // An editor setting is changed after the preset, so the reset is seen to cover it too, unlike a
  // listed preset in the next test.
  plug.SetParameterAndNotify(kTooltips_mode, false, 0.0);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Reset to default"}));
  for (int p = 0; p < kParamCount; ++p)
    EXPECT_EQ(plug.GetParam(p)->Value(), plug.GetParam(p)->GetDefault()) << plug.GetParam(p)->GetName();
  // Reset changes values only; the buttons still step from the Maximizer position.
  EXPECT_EQ(Menu().CurrentPosition(), position);
}

TEST_F(PresetMenu, ListedPresetsLeaveTheEditorSettingsAlone) {
  plug.SetParameterAndNotify(kTooltips_mode, false, 0.0);
  plug.SetParameterAndNotify(kGUIScale, false, 1.5);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"General", "Overdrive"}));
  // The chosen preset leaves tooltips at 0 and scale at 1.5, where the test put them.
  EXPECT_EQ(plug.GetParam(kTooltips_mode)->Value(), 0.0);
  EXPECT_EQ(plug.GetParam(kGUIScale)->Value(), 1.5);
}

TEST_F(PresetMenu, SaveAndLoadGoThroughThePromptsAndTheChosenPath) {
  plug.SetParameterAndNotify(kClip0Ceiling_dBFS, false, -7.0);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Save preset ..."}));
  // After the choice, the typed prompt is open, not a file chooser.
  ASSERT_TRUE(editor.Graphics().IsDialogOpen());
  editor.View().Type("Mine");
  editor.View().Key({iplug::igraphics::EKey::Return});
  // A name typed without an extension is saved with .ovs in the data folder, and ChosenPath
  // reports that full path.
  const std::string path = plug.Paths().DataFolderPath() + "/Mine.ovs";
  EXPECT_EQ(Menu().ChosenPath(), path);
  ASSERT_TRUE(fs::exists(path));

  plug.SetParameterAndNotify(kClip0Ceiling_dBFS, false, -1.0);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Load preset ..."}));
  editor.View().Type("Mine");
  editor.View().Key({iplug::igraphics::EKey::Return});
  // Loading by the same typed name brings back the -7 that was saved, over the -1 set since.
  EXPECT_EQ(plug.GetParam(kClip0Ceiling_dBFS)->Value(), -7.0);

  // A cancelled prompt leaves an empty path, and nothing is loaded.
  plug.SetParameterAndNotify(kClip0Ceiling_dBFS, false, -2.0);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Load preset ..."}));
  editor.View().Key({iplug::igraphics::EKey::Escape});
  EXPECT_EQ(Menu().ChosenPath(), "");
  EXPECT_EQ(plug.GetParam(kClip0Ceiling_dBFS)->Value(), -2.0);
}

TEST_F(PresetMenu, ADroppedFileIsLoadedAndAnythingElseIsLeftAlone) {
  plug.SetParameterAndNotify(kClip0Ceiling_dBFS, false, -6.0);
  const std::string preset = SaveUserPreset("Dropped.ovs");
  plug.SetParameterAndNotify(kClip0Ceiling_dBFS, false, -1.0);
  // The point 450, 20 lies on the preset menu, where the refused drops below also land. A drop
  // there of a real preset loads it and records its path.
  editor.Graphics().OnDrop(450, 20, preset.c_str());
  EXPECT_EQ(Menu().ChosenPath(), preset);
  EXPECT_EQ(plug.GetParam(kClip0Ceiling_dBFS)->Value(), -6.0);

  const std::string junk = plug.Paths().DataFolderPath() + "/junk.ovs";
  std::FILE* f = std::fopen(junk.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The file has the .ovs extension but its content is no preset, so the extension alone must not
  // get it loaded.
  std::fputs("<not a preset", f);
  std::fclose(f);
  plug.SetParameterAndNotify(kClip0Ceiling_dBFS, false, -2.0);
  // A file that is no preset of ours is refused with a message; so is a drop elsewhere, or of
  // something that is not a file.
  const struct {
    float x, y;
    std::string path;
    // What OnDrop must return: true when the drop lands on the menu with a path, even one that
    // fails to load; false for a drop elsewhere or with no path.
    bool taken;
  } drops[] = {{450, 20, junk, true},
               {450, 20, plug.Paths().DataFolderPath() + "/missing.ovs", true},
               {300, 400, preset, false},
               {450, 20, "", false}};
  for (const auto& drop : drops) {
    // An empty path stands for a drop with no file and is passed as a null pointer.
    EXPECT_EQ(editor.Graphics().OnDrop(drop.x, drop.y, drop.path.empty() ? nullptr : drop.path.c_str()), drop.taken)
        << drop.path;
    EXPECT_TRUE(editor.Graphics().IsDialogOpen()) << drop.path;
    // Return dismisses the message, so the next drop starts with no dialog open.
    editor.View().Key({iplug::igraphics::EKey::Return});
    // -2 is the value set just before the loop, so an unchanged value shows that a refused drop
    // applied nothing.
    EXPECT_EQ(plug.GetParam(kClip0Ceiling_dBFS)->Value(), -2.0) << drop.path;
  }
}

TEST_F(PresetMenu, TheDesktopsChooserAnswersAtTheEditorsTickAndNeverAfterTheEditorCloses) {
  plug.SetParameterAndNotify(kClip0Ceiling_dBFS, false, -6.0);
  const std::string folder = plug.Paths().DataFolderPath();
  const std::string preset = SaveUserPreset("Chosen one.ovs");
  plug.SetParameterAndNotify(kClip0Ceiling_dBFS, false, -1.0);
  // Points the editor at the folder holding the fake program and opens it again with that search
  // path. It then picks the item and ticks the editor until the chooser closes; the caller asserts
  // WaitUntil's result.
  auto answerWith = [&](const FakeChooserProgram& program, const char* item) {
    editor.desktop.searchPath = program.Folder();
    editor.Open();
    OpenMenu();
    EXPECT_TRUE(Choose(editor, {item}));
    // The desktop's chooser, not the typed field, and nothing applied before the tick.
    EXPECT_FALSE(editor.Graphics().IsDialogOpen());
    EXPECT_TRUE(editor.Graphics().IsFileChooserOpen());
    return WaitUntil([&] {
      // The answer is only applied at the editor's tick, so each wait step runs one timer call
      // before looking at the chooser.
      editor.Graphics().OnTimer(0.0);
      return !editor.Graphics().IsFileChooserOpen();
    });
  };
  {
    // The fake chooser prints the saved preset's path, as a chooser does on a choice.
    const FakeChooserProgram zenity("zenity", "echo '" + preset + "'");
    ASSERT_TRUE(answerWith(zenity, "Load preset ..."));
    EXPECT_EQ(plug.GetParam(kClip0Ceiling_dBFS)->Value(), -6.0);
    const std::vector<std::string> args = zenity.Arguments();
    // The chooser starts in the data folder, given with a trailing slash, and shows only .ovs
    // files.
    EXPECT_NE(std::find(args.begin(), args.end(), "--filename=" + folder + "/"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "--file-filter=Ferrolith preset (*.ovs) | *.ovs"), args.end());
  }
  {
    plug.SetParameterAndNotify(kClip0Ceiling_dBFS, false, -3.0);
    const FakeChooserProgram zenity("zenity", "echo '" + folder + "/Saved.ovs'");
    // This save writes the -3 set just above; later blocks compare against it.
    ASSERT_TRUE(answerWith(zenity, "Save preset ..."));
    EXPECT_TRUE(fs::exists(folder + "/Saved.ovs"));
  }
  {
    // zenity gives the name as typed: the preset is saved with its extension and listed.
    const FakeChooserProgram zenity("zenity", "echo '" + folder + "/MyTest'");
    ASSERT_TRUE(answerWith(zenity, "Save preset ..."));
    EXPECT_TRUE(fs::exists(folder + "/MyTest.ovs"));
    // Only the name with the extension exists, so the extension was added rather than a second
    // file written.
    EXPECT_FALSE(fs::exists(folder + "/MyTest"));
    OpenMenu();
    const auto* user = SubMenu(*OpenPanel(editor), "User");
    ASSERT_NE(user, nullptr);
    const std::vector<std::string> names = ItemTexts(*user);
    EXPECT_NE(std::find(names.begin(), names.end(), "MyTest"), names.end());
    editor.View().Click(900, 700);
  }
  {
    // A chooser that exits with status 1 and prints nothing counts as cancelled: no load and no
    // message.
    const FakeChooserProgram zenity("zenity", "exit 1");
    ASSERT_TRUE(answerWith(zenity, "Load preset ..."));
    EXPECT_EQ(plug.GetParam(kClip0Ceiling_dBFS)->Value(), -3.0);
    EXPECT_FALSE(editor.Graphics().IsDialogOpen());
  }
  {
    // The editor closes with the chooser still open: it is ended and nothing is applied.
    const FakeChooserProgram zenity("zenity", "exec sleep 30");
    editor.desktop.searchPath = zenity.Folder();
    editor.Open();
    OpenMenu();
    ASSERT_TRUE(Choose(editor, {"Load preset ..."}));
    // The editor is closed only once the fake program has started, so there is a process to end.
    ASSERT_TRUE(WaitUntil([&] { return zenity.ProcessId() != 0; }));
    editor.Close();
    // kill with signal 0 sends nothing and only tests whether the process exists; a non-zero
    // result means it is gone.
    EXPECT_NE(kill(zenity.ProcessId(), 0), 0);
    EXPECT_EQ(plug.GetParam(kClip0Ceiling_dBFS)->Value(), -3.0);
  }
}

TEST_F(PresetMenu, UserPresetsAppearAfterTheRescanAndApply) {
  OpenMenu();
  // While the data folder is empty, there is no User submenu at all.
  EXPECT_EQ(SubMenu(*OpenPanel(editor), "User"), nullptr);
  editor.View().Click(900, 700);
  plug.SetParameterAndNotify(kClip0Ceiling_dBFS, false, -9.0);
  SaveUserPreset("Beta.ovs");
  plug.SetParameterAndNotify(kClip0Ceiling_dBFS, false, -4.0);
  SaveUserPreset("Alpha.ovs");
  const auto& menu = OpenMenu();
  ASSERT_NE(SubMenu(menu, "User"), nullptr);
  // Alpha is listed before Beta, although Beta was saved first.
  EXPECT_EQ(ItemTexts(*SubMenu(menu, "User")), (std::vector<std::string>{"Alpha", "Beta"}));
  ASSERT_TRUE(Choose(editor, {"User", "Beta"}));
  EXPECT_EQ(plug.GetParam(kClip0Ceiling_dBFS)->Value(), -9.0);
  // User presets follow the factory positions 0 to 25: Alpha is at 26 and Beta at 27, so one step
  // back applies Alpha and its -4.
  EXPECT_EQ(Menu().CurrentPosition(), 27);
  editor.View().Click(kPrevX, kButtonY);
  EXPECT_EQ(plug.GetParam(kClip0Ceiling_dBFS)->Value(), -4.0);
}

// The editor is built again when the window reopens or the host shows its own view and then
// ours: the buttons step on from the preset the plug-in holds, a factory or a user preset (found
// in the data folder even when no menu has listed it yet), and from the first one otherwise.
TEST_F(PresetMenu, AnEditorBuiltAgainStepsOnFromThePresetThePlugInHolds) {
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Drums", "Hard Hit"}));
  editor.Close();
  editor.Open();
  // The rebuilt control takes its position from the plug-in's current preset, Hard Hit at 19.
  EXPECT_EQ(Menu().CurrentPosition(), 19);
  editor.View().Click(kNextX, kButtonY);
  EXPECT_EQ(CurrentName(), "MB Mix");

  // Files saved since the last scan: the plug-in's user list does not hold them yet.
  plug.RescanUserPresets();
  // Saved after the rescan, so the plug-in's user list lacks Alpha and Beta, and the rebuilt
  // control must find them in the data folder.
  const std::string alpha = SaveUserPreset("Alpha.ovs");
  SaveUserPreset("Beta.ovs");
  ASSERT_TRUE(plug.LoadPresetFile(alpha));
  editor.Close();
  editor.Open();
  // Alpha is the first user position, 26, and the step forward reaches Beta.
  EXPECT_EQ(Menu().CurrentPosition(), 26);
  editor.View().Click(kNextX, kButtonY);
  EXPECT_EQ(CurrentName(), "Beta");

  // A name that is in no list (a file loaded from elsewhere) leaves the buttons at the start.
  const std::string outside = (fs::temp_directory_path() / "Elsewhere.ovs").string();
  ASSERT_TRUE(plug.SavePresetFile(outside));
  ASSERT_TRUE(plug.LoadPresetFile(outside));
  fs::remove(outside);
  editor.Close();
  editor.Open();
  // Elsewhere matches no factory preset and no file in the data folder, so the rebuilt control
  // starts at 0.
  EXPECT_EQ(Menu().CurrentPosition(), 0);
}

TEST_F(PresetMenu, OddAndLongNamesAreShownSafelyAndShortened) {
  // Three files: a name with bytes that cannot be shown and a control byte, a 200-character name,
  // and a long accented name.
  SaveUserPreset(std::string("Bad\xff\xfe name\x01.ovs"));
  SaveUserPreset(std::string(200, 'x') + ".ovs");
  SaveUserPreset("\xc3\xa9t\xc3\xa9 \xe2\x80\x94 tr\xc3\xa8s long nom de preset pour la salle.ovs");
  const auto& menu = OpenMenu();
  const auto* user = SubMenu(menu, "User");
  ASSERT_NE(user, nullptr);
  ASSERT_EQ(user->NItems(), 3);
  for (const std::string& text : ItemTexts(*user)) {
    // SafeMenuText changes nothing in an item, so each item text is already in the form it
    // produces, and each is at most 48 characters.
    EXPECT_EQ(ferrolith::editor::SafeMenuText(text), text);
    EXPECT_LE(ferrolith::editor::CountChars(text), 48);
  }
  const std::vector<std::string> texts = ItemTexts(*user);
  editor.View().RenderAll();
  // In the menu's order, texts[0] is the odd-byte name and texts[1] the long one. The view is
  // drawn before the shown name is read.
  ASSERT_TRUE(Choose(editor, {"User", texts[0]}));
  editor.View().RenderAll();
  // Each of the three bytes that cannot be shown becomes '?'.
  EXPECT_EQ(Menu().ShownName(), "Bad?? name?");
  EXPECT_EQ(Menu().GetTooltip(), "Preset menu: Bad?? name?");
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"User", texts[1]}));
  editor.View().RenderAll();
  // 19 characters: the first 7, " ... ", then the last 7, while the tooltip keeps all 200.
  EXPECT_EQ(Menu().ShownName(), "xxxxxxx ... xxxxxxx");
  EXPECT_EQ(Menu().GetTooltip(), "Preset menu: " + std::string(200, 'x'));
}

TEST_F(PresetMenu, ManyUserPresetsAreSplitIntoRangesThatAllStayReachable) {
  for (int i = 0; i < 45; ++i) {
    plug.SetParameterAndNotify(kClip0Ceiling_dBFS, false, -0.5 * i);
    char name[32];
    // Two digits, so P00 to P44 list in number order.
    std::snprintf(name, sizeof name, "P%02d.ovs", i);
    SaveUserPreset(name);
  }
  const auto& menu = OpenMenu();
  const auto* user = SubMenu(menu, "User");
  ASSERT_NE(user, nullptr);
  // 45 presets in ranges of at most 20: 20, 20, then the last 5.
  EXPECT_EQ(ItemTexts(*user), (std::vector<std::string>{"1 - 20", "21 - 40", "41 - 45"}));
  ASSERT_TRUE(Choose(editor, {"User", "21 - 40", "P33"}));
  // P33 was saved with -0.5 × 33 = -16.5. As the 34th user preset, it sits at 26 + 33.
  EXPECT_EQ(plug.GetParam(kClip0Ceiling_dBFS)->Value(), -16.5);
  EXPECT_EQ(Menu().CurrentPosition(), 26 + 33);
  editor.View().Click(kNextX, kButtonY);
  EXPECT_EQ(CurrentName(), "P34");
}

TEST_F(PresetMenu, NamesAreShortenedByCharactersNeverSplittingOne) {
  struct Case {
    std::string name, shown;
  };
  // With a limit of 19, 18 characters pass unchanged, while 19 are already cut to 7 + " ... " + 7.
  // Ten é are 20 bytes but 10 characters and pass unchanged, so the count is by characters.
  const std::vector<Case> cases = {
      {"Eighteen chars abc", "Eighteen chars abc"},
      {"Nineteen chars abcd", "Ninetee ... rs abcd"},
      {"A rather long preset name", "A rathe ... et name"},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
  };
  for (const Case& c : cases) EXPECT_EQ(ferrolith::editor::ElideText(c.name, 19), c.shown) << c.name;
  // 19 two-byte characters: cut by characters, 7 on each side.
  std::string accents, seven;
  for (int i = 0; i < 19; ++i) accents += "\xc3\xa9";
  for (int i = 0; i < 7; ++i) seven += "\xc3\xa9";
  // Counting bytes would split an é; counting characters, each side keeps 7 whole é.
  EXPECT_EQ(ferrolith::editor::ElideText(accents, 19), seven + " ... " + seven);
}

} // namespace

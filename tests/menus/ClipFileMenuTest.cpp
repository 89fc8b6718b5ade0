// The clip file menu through the real plug-in: the commands, the listed clip files of the data
// folder (odd names, many files, a file gone since the menu opened) and the active stage.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "EditorSession.h"
#include "FakeChooserProgram.h"
#include "FakePortal.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IGraphics.h"
#include "IVClickFileMenuControlOrv.h"
#include "MenuDriver.h"
#include "MenuText.h"
#include "ParamIds.h"
#include "Waiting.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace {

using namespace ferrolith_test;
namespace fs = std::filesystem;

// The middle of the button's rectangle (100, 100, 124, 124) attached in SetUp: 100 + 24 / 2 = 112
// on both axes, where OpenMenu clicks.
constexpr float kX = 112.f, kY = 112.f;

// Each test gets a fresh plug-in and editor session, so menu state and parameter values never
// carry over from one test to the next.
struct ClipFileMenu : ::testing::Test {
  Ferrolith plug{iplug::InstanceInfo{}, MakeFerrolithEditor};
  EditorSession editor{plug};

  void SetUp() override {
    // Removes only the regular files of the data folder, so a listing starts empty and holds just
    // the clip files the test itself saves.
    for (const auto& entry : fs::directory_iterator(plug.Paths().DataFolderPath()))
      if (entry.is_regular_file()) fs::remove(entry.path());
    editor.Open();
    auto& g = editor.Graphics();
    g.AttachControl(MakeClipFileMenu(plug, iplug::igraphics::IRECT(100, 100, 124, 124), g.LoadSVG("filemenu_off.svg"),
                                     g.LoadSVG("filemenu_on.svg")),
                    -1, ""); // in no stage panel's group, so that switching the bands never hides it
  }
  // Clicks the button and returns the main panel's menu; a missing panel is recorded as a failure.
  const iplug::igraphics::IPopupMenu& OpenMenu() {
    editor.View().Click(kX, kY);
    const auto* menu = OpenPanel(editor);
    EXPECT_NE(menu, nullptr);
    return *menu;
  }
  std::string Path(const std::string& name) { return plug.Paths().DataFolderPath() + "/" + name; }
  // Stage parameters are taken as 30 ids apart, so stage 2's tone is kClip0Tone_pct + 60; Tone
  // reads through the same offset. The save goes straight through the plug-in, not through the
  // menu.
  void SaveWithTone(int stage, double tone, const std::string& name) {
    plug.SetParameterAndNotify(kClip0Tone_pct + 30 * stage, false, tone);
    ASSERT_TRUE(plug.SaveClipResponseFile(stage, Path(name)));
  }
  double Tone(int stage) { return plug.GetParam(kClip0Tone_pct + 30 * stage)->Value(); }
};

// The fixed head of the menu, with separators read as "--"; listed files follow after one more
// separator.
const std::vector<std::string> kCommands = {"Clip preset menu", "--",      "Copy", "Paste", "Reset", "--",
                                            "Load ...",         "Save ..."};

// With the folder emptied in SetUp there are no file items and no trailing separator.
TEST_F(ClipFileMenu, AnEmptyFolderGivesTheCommandsAlone) { EXPECT_EQ(ItemTexts(OpenMenu()), kCommands); }

// The tone is saved at 10 and then moved to 40, so a load shows itself by bringing 10 back.
TEST_F(ClipFileMenu, LoadAndSaveAskTheDesktopsChooserInTheDataFolderAndActAtTheTick) {
  SaveWithTone(0, 10.0, "chosen.clp");
  plug.SetParameterAndNotify(kClip0Tone_pct, false, 40.0);
  // Nothing shows a dialog right after choosing, since the chooser runs on its own; the timer is
  // then ticked until the chooser has ended, and the result is false when WaitUntil gives up.
  const auto askIn = [&](const iplug::desktop::DesktopSession& session, const char* item) {
    editor.Graphics().SetDesktopSession(session);
    OpenMenu();
    EXPECT_TRUE(Choose(editor, {item}));
    EXPECT_FALSE(editor.Graphics().IsDialogOpen());
    return WaitUntil([&] {
      editor.Graphics().OnTimer(0.0);
      return !editor.Graphics().IsFileChooserOpen();
    });
  };
  // The session's search path is the fake program's folder, so the chooser that gets started is
  // the fake one, which prints the given path as the user's pick.
  const auto askWith = [&](const FakeChooserProgram& program, const char* item) {
    iplug::desktop::DesktopSession session;
    session.searchPath = program.Folder();
    return askIn(session, item);
  };
  const FakeChooserProgram loader("zenity", "echo '" + Path("chosen.clp") + "'");
  ASSERT_TRUE(askWith(loader, "Load ..."));
  EXPECT_EQ(Tone(0), 10.0);
  const std::vector<std::string> args = loader.Arguments();
  // The chooser must start in the data folder, given with a trailing slash, and filter for .clp
  // files.
  EXPECT_NE(std::find(args.begin(), args.end(), "--filename=" + plug.Paths().DataFolderPath() + "/"), args.end());
  EXPECT_NE(std::find(args.begin(), args.end(), "--file-filter=Ferrolith clip file (*.clp) | *.clp"), args.end());

  plug.SetParameterAndNotify(kClip0Tone_pct, false, 25.0);
  const FakeChooserProgram saver("zenity", "echo '" + Path("saved.clp") + "'");
  ASSERT_TRUE(askWith(saver, "Save ..."));
  // The tone is moved to 0 first, so loading saved.clp proves that the file held 25.
  plug.SetParameterAndNotify(kClip0Tone_pct, false, 0.0);
  ASSERT_TRUE(plug.LoadClipResponseFile(0, Path("saved.clp")));
  EXPECT_EQ(Tone(0), 25.0);

  // A name given without the extension, by any chooser, is saved with it and listed.
  std::vector<std::string> expected = {"saved"};
  // Both fake choosers answer with a name lacking ".clp": the extension is added, and no file is
  // made under the bare name.
  for (const char* program : {"kdialog", "zenity"}) {
    const std::string name = std::string("my clip ") + program;
    const FakeChooserProgram chooser(program, "echo '" + Path(name) + "'");
    ASSERT_TRUE(askWith(chooser, "Save ..."));
    EXPECT_TRUE(fs::exists(Path(name + ".clp"))) << program;
    EXPECT_FALSE(fs::exists(Path(name))) << program;
    expected.push_back(name);
  }
  // The portal case runs only when a private bus can be started, and is passed over silently
  // otherwise; the fake portal answers with a file URI that has no extension.
  if (const auto bus = PrivateBus::Start()) {
    const FakePortal portal(bus->Address(), FakePortal::Reply::Choose, "file://" + Path("myclip-portal"));
    ASSERT_TRUE(WaitUntil([&] { return portal.Ready(); }));
    iplug::desktop::DesktopSession session;
    session.busAddress = bus->Address();
    ASSERT_TRUE(askIn(session, "Save ..."));
    EXPECT_TRUE(fs::exists(Path("myclip-portal.clp")));
    expected.push_back("myclip-portal");
  }
  const std::vector<std::string> items = ItemTexts(OpenMenu());
  for (const std::string& name : expected) EXPECT_NE(std::find(items.begin(), items.end(), name), items.end()) << name;
  // A click at (900, 700), away from every panel, dismisses the menu.
  editor.View().Click(900, 700);

  // The chooser asked about replacing "my clip zenity", not the file the extension leads to:
  // the editor asks, and a no keeps the file as it was.
  const auto before = fs::last_write_time(Path("my clip zenity.clp"));
  plug.SetParameterAndNotify(kClip0Tone_pct, false, 5.0);
  const FakeChooserProgram again("zenity", "echo '" + Path("my clip zenity") + "'");
  ASSERT_TRUE(askWith(again, "Save ..."));
  ASSERT_TRUE(editor.Graphics().IsDialogOpen());
  editor.View().Key({iplug::igraphics::EKey::Escape});
  EXPECT_EQ(fs::last_write_time(Path("my clip zenity.clp")), before);
  ASSERT_TRUE(plug.LoadClipResponseFile(0, Path("my clip zenity.clp")));
  EXPECT_EQ(Tone(0), 25.0);
}

// The files are saved in the order b, a, c but listed as a, b, c, so the list follows the names
// and not the saving order; choosing "c" gives list index 2 and its tone of 30.
TEST_F(ClipFileMenu, ListedFilesFollowInNameOrderAndLoadIntoTheStage) {
  SaveWithTone(0, 10.0, "b.clp");
  SaveWithTone(0, 20.0, "a.clp");
  SaveWithTone(0, 30.0, "c.clp");
  plug.SetParameterAndNotify(kClip0Tone_pct, false, 40.0);
  std::vector<std::string> expected = kCommands;
  expected.insert(expected.end(), {"--", "a", "b", "c"});
  EXPECT_EQ(ItemTexts(OpenMenu()), expected);
  ASSERT_TRUE(Choose(editor, {"c"}));
  EXPECT_EQ(plug.ClipFileList().ChosenIndex(), 2);
  EXPECT_EQ(Tone(0), 30.0);
  // Files added while the editor is open appear at the next opening.
  SaveWithTone(0, 50.0, "0.clp");
  // "0" sorts before "a": eight commands at 0 to 7, the separator at 8 and "0" at 9, which shows
  // the folder is read again when the menu opens.
  EXPECT_EQ(ItemTexts(OpenMenu())[9], "0");
  editor.View().Click(900, 700);
}

// The file is removed after the menu has been built, so it is still listed; choosing it must leave
// the tone at 40 and open a dialog, whose picture is written out for viewing.
TEST_F(ClipFileMenu, AFileGoneSinceTheMenuOpenedIsReportedAndChangesNothing) {
  SaveWithTone(0, 10.0, "gone.clp");
  plug.SetParameterAndNotify(kClip0Tone_pct, false, 40.0);
  OpenMenu();
  fs::remove(Path("gone.clp"));
  ASSERT_TRUE(Choose(editor, {"gone"}));
  EXPECT_EQ(Tone(0), 40.0);
  EXPECT_TRUE(editor.Graphics().IsDialogOpen());
  editor.View().RenderAll();
  editor.View().WritePNG(FERROLITH_TEST_OUTPUT "/clip-file-gone.png");
}

// The file carries the .clp name but not clip file contents; loading it must change nothing and
// report the failure in a dialog.
TEST_F(ClipFileMenu, AFileThatIsNoClipFileIsReportedToo) {
  std::FILE* f = std::fopen(Path("junk.clp").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("\xff\xfe not hex at all", f);
  std::fclose(f);
  plug.SetParameterAndNotify(kClip0Tone_pct, false, 40.0);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"junk"}));
  EXPECT_EQ(Tone(0), 40.0);
  EXPECT_TRUE(editor.Graphics().IsDialogOpen());
}

// The odd name sorts first (byte 0x01 comes before 'f') and shows with each bad byte as "?". With
// 31 files, the list splits into "1 - 20" and "21 - 31", and f25 sits at list index 26 with the
// odd name at 0 and f00 at 1.
TEST_F(ClipFileMenu, OddNamesAreSafeAndManyFilesSplitIntoRanges) {
  SaveWithTone(0, 5.0, std::string("\x01odd\xff name.clp"));
  for (int i = 0; i < 30; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%02d.clp", i);
    SaveWithTone(0, i, name);
  }
  const auto& menu = OpenMenu();
  std::vector<std::string> expected = kCommands;
  expected.insert(expected.end(), {"--", "1 - 20", "21 - 31"});
  EXPECT_EQ(ItemTexts(menu), expected);
  EXPECT_EQ(ItemTexts(*SubMenu(menu, "1 - 20"))[0], "?odd? name");
  editor.View().RenderAll();
  ASSERT_TRUE(Choose(editor, {"21 - 31", "f25"}));
  EXPECT_EQ(plug.ClipFileList().ChosenIndex(), 26);
  EXPECT_EQ(Tone(0), 25.0);
}

// With multiband on and the active band at 1, the commands reach stage 2's tone while stage 0
// keeps 44: Copy takes 33, Reset sets the default, and Paste brings 33 back.
TEST_F(ClipFileMenu, CommandsActOnTheActiveStage) {
  plug.SetParameterAndNotify(kEnableMultiBand, false, 1.0);
  plug.SetParameterAndNotify(kActiveBand, false, 1.0);
  plug.SetParameterAndNotify(kClip2Tone_pct, false, 33.0);
  plug.SetParameterAndNotify(kClip0Tone_pct, false, 44.0);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Copy"}));
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Reset"}));
  EXPECT_EQ(Tone(2), plug.GetParam(kClip2Tone_pct)->GetDefault());
  EXPECT_EQ(Tone(0), 44.0);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Paste"}));
  EXPECT_EQ(Tone(2), 33.0);

  // Saving through the prompt writes the active stage's file, which then lists.
  OpenMenu();
  // No desktop session is set in this test, so Save ... takes a name typed into the editor's
  // prompt, and ".clp" is added to it.
  ASSERT_TRUE(Choose(editor, {"Save ..."}));
  editor.View().Type("band2");
  editor.View().Key({iplug::igraphics::EKey::Return});
  ASSERT_TRUE(fs::exists(Path("band2.clp")));
  // The tone is moved to 1 first, so loading band2 by a typed name proves the file held 33.
  plug.SetParameterAndNotify(kClip2Tone_pct, false, 1.0);
  OpenMenu();
  ASSERT_TRUE(Choose(editor, {"Load ..."}));
  editor.View().Type("band2");
  editor.View().Key({iplug::igraphics::EKey::Return});
  EXPECT_EQ(Tone(2), 33.0);
}

} // namespace

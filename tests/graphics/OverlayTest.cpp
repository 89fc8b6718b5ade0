// The in-window widgets: popup menus, text entry, message boxes, file prompts, tooltips, and
// which targets may be opened and how the desktop's opener is started for them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DesktopOpener.h"
#include "FileChooser.h"
#include "HeadlessRenderer.h"
#include "IPopupMenuControl.h"
#include "ITextEntryControl.h"
#include "TestControls.h"
#include "TestDelegate.h"

using namespace iplug::igraphics;
using ferrolith_test::RecordingControl;
using ferrolith_test::TestDelegate;

namespace {

// Each test gets a fresh editor, 400 by 300 points at scale 1, driven through a headless view. It
// has a text entry and a popup menu attached, a grey background panel, and two recording controls:
// caller, spanning 10..110 by 10..30, and below, filling the bottom-right corner at 300..400 by
// 200..300, where (350, 250) lands.
struct Overlay : ::testing::Test {
  TestDelegate dlg;
  // The member order matters: dlg is built before g, and g before view, because each takes a
  // reference to the one declared above it.
  IGraphics g{dlg, 400, 300, 60, 1.f};
  HeadlessRenderer view{g};
  RecordingControl* caller = nullptr;
  RecordingControl* below = nullptr;

  void SetUp() override {
    // File prompts are typed in the editor here, whatever desktop runs the tests.
    g.SetDesktopSession({});
    g.SetResourcePath(FERROLITH_TEST_RESOURCES);
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    g.AttachTextEntryControl();
    IText menuText;
    menuText.size = 19.f;
    g.AttachPopupMenuControl(menuText, IRECT());
    // The sub-menu and tooltip tests move the pointer without pressing, so they depend on hover
    // being switched on here.
    g.EnableMouseOver(true);
    g.AttachBackgroundPanel(IColor(255, 70, 70, 70));
    // The cast relies on AttachControl handing back the control it was given.
    below = static_cast<RecordingControl*>(g.AttachControl(new RecordingControl(IRECT(300, 200, 400, 300))));
    caller = static_cast<RecordingControl*>(
        g.AttachControl(new RecordingControl(IRECT(10, 10, 110, 30), IColor(255, 90, 90, 90))));
  }

  // Centre of an item of the open menu's panel.
  std::pair<float, float> ItemCentre(size_t panel, int item) const {
    // The checked at() means a panel index that never opened fails the test outright instead of
    // reading past the end.
    const auto& panels = g.GetPopupMenuControl()->GetPanels();
    const IRECT r = g.GetPopupMenuControl()->GetItemRect(panels.at(panel), item);
    return {r.MW(), r.MH()};
  }
};

// Items by index: 0 First, 1 Checked, 2 Disabled, 3 the separator, 4 More, which owns a sub-menu
// of two items. The tests address items by these positions, so reordering them breaks the tests.
IPopupMenu MakeMenu() {
  IPopupMenu menu;
  menu.AddItem("First");
  menu.AddItem("Checked", IPopupMenu::Item::kChecked);
  menu.AddItem("Disabled", IPopupMenu::Item::kDisabled);
  menu.AddSeparator();
  auto sub = std::make_unique<IPopupMenu>("Sub");
  sub->AddItem("Inner A");
  sub->AddItem("Inner B");
  menu.AddItem("More", std::move(sub));
  return menu;
}

TEST_F(Overlay, ChoosingAnItemReportsItsMenuAndIndex) {
  IPopupMenu menu = MakeMenu();
  int functionCalls = 0;
  // The counter rises only when the function is handed this very menu, so a call made for a
  // sub-menu would not count.
  menu.SetFunction([&](IPopupMenu* m) { functionCalls += m == &menu; });
  g.ShowPopupMenu(menu, caller->GetRECT(), caller);
  ASSERT_TRUE(g.IsPopupMenuOpen());
  // The caller's bottom edge is at 30, so a panel top of 30 or more means the menu opened beneath
  // it rather than over it.
  EXPECT_GE(g.GetPopupMenuControl()->GetPanels()[0].rect.T, 30.f); // opens below its caller
  auto [x, y] = ItemCentre(0, 0);
  // Hovering first makes the saved picture show the item highlighted.
  view.MouseMove(x, y);
  view.RenderAll();
  view.WritePNG(FERROLITH_TEST_OUTPUT "/popup.png");
  view.Click(x, y);
  EXPECT_FALSE(g.IsPopupMenuOpen());
  EXPECT_EQ(caller->menuCalls, 1);
  EXPECT_EQ(caller->chosenMenu, &menu);
  EXPECT_EQ(caller->chosenIdx, 0);
  EXPECT_EQ(functionCalls, 1);
  // The click that chose did not reach the controls beneath.
  EXPECT_TRUE(caller->events.empty());
}

TEST_F(Overlay, SubMenusOpenOnHoverAndHandBackTheSubMenu) {
  IPopupMenu menu = MakeMenu();
  g.ShowPopupMenu(menu, caller->GetRECT(), caller);
  // Item 4 is More: resting on it opens its sub-menu as a second panel, panel 1.
  auto [mx, my] = ItemCentre(0, 4);
  view.MouseMove(mx, my);
  ASSERT_EQ(g.GetPopupMenuControl()->GetPanels().size(), 2u);
  auto [sx, sy] = ItemCentre(1, 1);
  view.MouseMove(sx, sy);
  view.RenderAll();
  view.WritePNG(FERROLITH_TEST_OUTPUT "/popup-submenu.png");
  view.Click(sx, sy);
  // The caller receives the sub-menu owned by item 4, not the top menu, and the index counts
  // within that sub-menu.
  EXPECT_EQ(caller->chosenMenu, menu.GetItem(4)->GetSubmenu());
  EXPECT_EQ(caller->chosenIdx, 1);
}

TEST_F(Overlay, DisabledItemsAndSeparatorsCannotBeChosenAndOutsideDismisses) {
  IPopupMenu menu = MakeMenu();
  g.ShowPopupMenu(menu, caller->GetRECT(), caller);
  // Item 2 is disabled and item 3 is the separator. Clicks on either leave the menu open and
  // report nothing.
  auto [dx, dy] = ItemCentre(0, 2);
  view.Click(dx, dy);
  auto [sx, sy] = ItemCentre(0, 3);
  view.Click(sx, sy);
  EXPECT_TRUE(g.IsPopupMenuOpen());
  EXPECT_EQ(caller->menuCalls, 0);
  // (350, 250) is outside the menu and inside below. The dismissing click reports once with a null
  // menu, and it is not passed on to below.
  view.Click(350, 250);
  EXPECT_FALSE(g.IsPopupMenuOpen());
  EXPECT_EQ(caller->menuCalls, 1);
  EXPECT_EQ(caller->chosenMenu, nullptr);
  EXPECT_TRUE(below->events.empty());
}

TEST_F(Overlay, AMenuTallerThanTheEditorShrinksToFit) {
  IPopupMenu menu;
  // Forty items at text size 19 are taller than the 300-point window, so the panel must be cut to
  // fit.
  for (int i = 0; i < 40; ++i) menu.AddItem("Entry");
  g.ShowPopupMenu(menu, caller->GetRECT(), caller);
  const IRECT r = g.GetPopupMenuControl()->GetPanels()[0].rect;
  EXPECT_GE(r.T, 0.f);
  // The small margin absorbs float rounding of the bottom edge.
  EXPECT_LE(r.B, 300.001f);
}

TEST_F(Overlay, TextEntryCommitsOnReturnAndDropsOnEscape) {
  IText t;
  g.CreateTextEntry(*caller, t, caller->GetRECT(), "-3.0");
  // Traced: "-3.0" loses ".0" to two Backspaces, becomes "-35", then Home puts the caret at the
  // start and "1" gives "1-35".
  view.Key({EKey::Backspace});
  view.Key({EKey::Backspace});
  view.Type("5");
  view.Key({EKey::Home});
  view.Type("1");
  view.RenderAll();
  view.WritePNG(FERROLITH_TEST_OUTPUT "/text-entry.png");
  view.Key({EKey::Return});
  EXPECT_EQ(caller->entered, "1-35");
  EXPECT_FALSE(g.GetTextEntryControl()->IsActive());

  g.CreateTextEntry(*caller, t, caller->GetRECT(), "abc");
  view.Type("d");
  view.Key({EKey::Escape});
  // Still 1 after "abcd" was typed and Escape pressed: the second entry never reached
  // OnTextEntryCompletion.
  EXPECT_EQ(caller->entries, 1);
}

TEST_F(Overlay, AClickOutsideTheTextEntryCommitsAndReachesTheControlThere) {
  IText t;
  g.CreateTextEntry(*caller, t, caller->GetRECT(), "7");
  view.Click(350, 250);
  EXPECT_EQ(caller->entered, "7");
  // Two events, down and up: the click both committed the entry and reached below.
  EXPECT_EQ(below->events.size(), 2u);
}

TEST_F(Overlay, MessageBoxesAreModalAndAnswerWithTheirButton) {
  int result = -1;
  g.ShowMessageBox("About", "Ferrolith 1.1.1\nA clipper.", EMsgBoxType::OKCancel,
                   [&](EMsgBoxResult r) { result = r == EMsgBoxResult::OK ? 1 : 0; });
  EXPECT_TRUE(g.IsDialogOpen());
  view.Click(350, 250); // outside the box: nothing happens beneath
  EXPECT_TRUE(below->events.empty());
  view.RenderAll();
  view.WritePNG(FERROLITH_TEST_OUTPUT "/message-box.png");
  // Calls the graphics directly at the top-left corner, which lies on the shade outside the box.
  // The box must stay open.
  g.OnMouseDown(0, 0, {}); // shade
  EXPECT_TRUE(g.IsDialogOpen());
  view.Key({EKey::Escape});
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(g.IsDialogOpen());
}

TEST_F(Overlay, FilePromptsGiveTheTypedPathOrNothing) {
  std::string path = "unset";
  // A Save prompt joins the folder, the typed name and the extension: "Loud" becomes
  // "/tmp/presets/Loud.ovs".
  g.PromptForFile(EFileAction::Save, "/tmp/presets", "ovs", [&](const std::string& p) { path = p; });
  view.Type("Loud");
  view.RenderAll();
  view.WritePNG(FERROLITH_TEST_OUTPUT "/file-prompt.png");
  view.Key({EKey::Return});
  EXPECT_EQ(path, "/tmp/presets/Loud.ovs");
  g.PromptForFile(EFileAction::Open, "/tmp", "clp", [&](const std::string& p) { path = p; });
  view.Key({EKey::Escape});
  // A cancelled prompt still calls back, with an empty string, so the earlier path is overwritten.
  EXPECT_EQ(path, "");
}

TEST_F(Overlay, ATypedNameThatMeetsAnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  // mkdtemp rewrites the X's in place, so pattern then names the folder it created.
  char pattern[] = "/tmp/ferrolith-prompt-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  std::ofstream(folder + "/Loud.ovs") << "kept";
  std::string path = "unset";
  const auto save = [&](const char* typed) {
    // Reset before each prompt, so "unset" afterwards means the callback has not run yet.
    path = "unset";
    g.PromptForFile(EFileAction::Save, folder.c_str(), "ovs", [&](const std::string& p) { path = p; });
    view.Type(typed);
    view.Key({EKey::Return});
  };
  // Typed without its extension or with it, the name is that of the existing file: asked first.
  for (const char* typed : {"Loud", "Loud.ovs"}) {
    save(typed);
    // Return on an existing name opens a question instead of answering. Both "Loud" and "Loud.ovs"
    // must be matched against "Loud.ovs", so the extension is not added twice.
    EXPECT_EQ(path, "unset") << typed;
    ASSERT_TRUE(g.IsDialogOpen());
    view.Key({EKey::Escape});
    EXPECT_EQ(path, "") << typed;
    EXPECT_FALSE(g.IsDialogOpen());
  }
  save("Loud");
  // Return answers the question yes, and only then does the full path arrive.
  view.Key({EKey::Return});
  EXPECT_EQ(path, folder + "/Loud.ovs");
  // No file named New.ovs exists, so no question is asked.
  save("New");
  EXPECT_EQ(path, folder + "/New.ovs");
  std::filesystem::remove_all(folder);
}

TEST_F(Overlay, TooltipsShowAfterARestAndOnlyWhenSwitchedOn) {
  caller->SetTooltip("Plug-in menu");
  view.MouseMove(20, 20);
  // Half a second of rest with tooltips still off shows nothing.
  g.OnTimer(0.0);
  g.OnTimer(1000.0);
  EXPECT_EQ(g.GetShownTooltip(), "");
  g.EnableTooltips(true);
  g.OnTimer(1000.0);
  // Only 100 ms have passed since the rest restarted at 1000, which is too short. By 1700 it is
  // long enough.
  g.OnTimer(1100.0);
  EXPECT_EQ(g.GetShownTooltip(), "");
  g.OnTimer(1700.0);
  EXPECT_EQ(g.GetShownTooltip(), "Plug-in menu");
  view.RenderAll();
  view.WritePNG(FERROLITH_TEST_OUTPUT "/tooltip.png");
  // below has no tooltip in this test, so moving onto it hides the one shown.
  view.MouseMove(350, 250);
  EXPECT_EQ(g.GetShownTooltip(), "");
}

// A tooltip never covers a menu or a drag: it goes when either begins, none shows while either
// lasts, and only a new rest after it brings one back.
TEST_F(Overlay, TooltipsGiveWayToMenusAndDrags) {
  caller->SetTooltip("Plug-in menu");
  below->SetTooltip("A knob");
  g.EnableTooltips(true);
  double now = 0.0;
  // Each rest spans twice the delay, so a tooltip that is allowed at all is sure to be due.
  const auto rest = [&] {
    g.OnTimer(now);
    now += 2.0 * IGraphics::kTooltipDelayMs;
    g.OnTimer(now);
  };
  view.MouseMove(20, 20);
  rest();
  ASSERT_EQ(g.GetShownTooltip(), "Plug-in menu");
  IPopupMenu menu = MakeMenu();
  g.ShowPopupMenu(menu, caller->GetRECT(), caller);
  // Opening the menu hides the shown tooltip at once.
  EXPECT_EQ(g.GetShownTooltip(), "");
  rest();
  view.MouseMove(40, 50);
  rest();
  EXPECT_EQ(g.GetShownTooltip(), "") << "while the menu is open";
  view.Key({EKey::Escape});
  ASSERT_FALSE(g.IsPopupMenuOpen());
  rest();
  EXPECT_EQ(g.GetShownTooltip(), "") << "the pointer has not rested on the control since";
  // A one-point move starts a new rest over caller, and that brings its tooltip back.
  view.MouseMove(20, 21);
  rest();
  EXPECT_EQ(g.GetShownTooltip(), "Plug-in menu");

  view.MouseMove(350, 250);
  rest();
  ASSERT_EQ(g.GetShownTooltip(), "A knob");
  // A press on below hides its tooltip, and the drag that follows keeps tooltips away until
  // release.
  view.MouseDown(350, 250);
  EXPECT_EQ(g.GetShownTooltip(), "");
  rest();
  view.MouseDrag(30, 20);
  rest();
  EXPECT_EQ(g.GetShownTooltip(), "") << "while the drag lasts";
  // The drag ended over the menu's caller: a rest there shows its tooltip.
  view.MouseUp(30, 20);
  rest();
  EXPECT_EQ(g.GetShownTooltip(), "Plug-in menu");
}

// A tooltip honours its line breaks, wraps to the window's width and stays inside the window
// wherever the pointer rests, at every scale; when the pointer moves on, the frame that follows
// erases all of it.
struct TooltipPlacement : ::testing::TestWithParam<float> {
  TestDelegate dlg;
  // The editor is 300 by 200 points, drawn at the scale under test.
  IGraphics g{dlg, 300, 200, 60, GetParam()};
  HeadlessRenderer view{g};
  // The clock keeps rising across Rest calls within a test, so every rest follows the last.
  double nowMs = 0.0;

  void SetUp() override {
    g.SetResourcePath(FERROLITH_TEST_RESOURCES);
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    g.EnableMouseOver(true);
    g.EnableTooltips(true);
    g.AttachBackgroundPanel(IColor(255, 70, 70, 70));
  }
  void Rest(float x, float y) {
    view.MouseMove(x, y);
    g.OnTimer(nowMs);
    nowMs += 2.0 * IGraphics::kTooltipDelayMs;
    g.OnTimer(nowMs);
  }
};

TEST_P(TooltipPlacement, LinesWrapToTheWindowAndTheBoxStaysInsideIt) {
  // Three paragraphs: a short one that must stay a line of its own, a sentence that must wrap
  // between words, and one word too long for any line.
  const std::string text = "Display.\nA line far too long to fit on one line of this small window, so it wraps "
                           "between its words.\nAnUnbreakableWordLongerThanTheWholeWindowIsCutBetweenCharacters";
  // The control covers the whole window, so every resting point is over it. Its fill matches the
  // background, 70, which the pixel check relies on.
  IControl* spot = g.AttachControl(new RecordingControl(g.GetBounds(), IColor(255, 70, 70, 70)));
  spot->SetTooltip(text.c_str());
  IText style;
  // The width check holds only if the tooltip draws in this same size and font.
  style.size = 13.f;
  style.font = "Roboto-Regular";
  // The four corners and the centre, each forcing the box to be placed differently.
  for (const auto& [x, y] : {std::pair{5.f, 5.f}, {295.f, 5.f}, {5.f, 195.f}, {295.f, 195.f}, {150.f, 100.f}}) {
    Rest(x, y);
    ASSERT_EQ(g.GetShownTooltip(), text);
    const IRECT r = g.GetShownTooltipRect();
    EXPECT_TRUE(r.L >= 0.f && r.T >= 0.f && r.R <= 300.f && r.B <= 200.f)
        << "at " << x << "," << y << ": " << r.L << "," << r.T << " - " << r.R << "," << r.B;
    const auto& lines = g.GetShownTooltipLines();
    // At least five lines: "Display.", two or more for the sentence, and two or more for the cut
    // word.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Display.");
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find('\n'), std::string::npos);
      IRECT measured;
      // Each line must be no wider than the box that holds it.
      EXPECT_LE(g.MeasureText(style, line.c_str(), measured), r.W()) << line;
      joined += line;
    }
    // Nothing is lost: the lines hold every character but the breaks and the spaces wrapped at.
    auto bare = [](std::string s) {
      std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
      return s;
    };
    EXPECT_EQ(bare(joined), bare(text));
    view.RenderDirty();
    g.OnMouseOut();
    view.RenderDirty();
    // The window shows no trace of it.
    const auto pixel = view.Pixel(static_cast<int>(r.MW() * GetParam()), static_cast<int>(r.MH() * GetParam()));
    EXPECT_EQ(pixel.R, 70) << "at " << x << "," << y;
    // A full render before the next point, so each point starts from a clean frame.
    view.RenderAll();
  }
}

TEST_P(TooltipPlacement, MovingOnErasesTheWholeTooltipWhereItWas) {
  // A control in the bottom-right corner, so the tooltip must be pushed inward to stay in the
  // window.
  IControl* first = g.AttachControl(new RecordingControl(IRECT(200, 150, 300, 200)));
  first->SetTooltip("A tooltip of two lines\nshown near the corner");
  g.AttachControl(new RecordingControl(IRECT(0, 0, 100, 50)));
  view.RenderAll();
  const std::vector<uint32_t> before = view.Snapshot();
  Rest(290, 190);
  ASSERT_FALSE(g.GetShownTooltip().empty());
  view.RenderDirty();
  EXPECT_NE(view.Snapshot(), before);
  view.MouseMove(20, 20); // onto the other control, far from where the tooltip shows
  EXPECT_TRUE(g.GetShownTooltip().empty());
  view.RenderDirty();
  // A frame identical to the first shows that every pixel the tooltip covered was repainted, not
  // only the pixels of the control the pointer moved to.
  EXPECT_EQ(view.Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Scales, TooltipPlacement, ::testing::Values(1.f, 1.25f, 2.f));

// Only https addresses with something after the scheme, and absolute paths that exist, pass. Every
// case in the table fails one of those rules: wrong scheme, nothing after the scheme, a space or
// newline, a relative path, an option-like word, the file scheme, or nothing at all.
TEST(DesktopOpener, OnlyHttpsAddressesAndExistingAbsolutePathsAreOpened) {
  struct Case {
    const char* target;
    bool openable;
  } cases[] = {
      {"https://example.com/products/Ferrolith#Changelog", true},
      {"http://example.com", false},
      {"https://", false},
      {"https://a.b/x y", false},
      {"https://a.b/\n--help", false},
      {"/tmp", true},
      {"/no/such/path/here", false},
      {"relative/path", false},
      {"--version", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOpenableTarget(c.target), c.openable) << c.target;
  DesktopOpenings openings;
  // A target that fails the check starts nothing, so nothing is followed and the null callback is
  // never used.
  EXPECT_FALSE(openings.Open("; rm -rf /", nullptr));
  EXPECT_EQ(openings.NumFollowed(), 0u);
}

// A stand-in xdg-open with the given body on a private search path, for as long as it lives.
class StandInOpener {
public:
  // Writes a shell script named xdg-open into its own folder under the test output, and makes that
  // folder the whole search path while the object lives.
  StandInOpener(const std::string& name, const std::string& body)
      : mDir(std::filesystem::path(FERROLITH_TEST_OUTPUT) / name) {
    // Removing the folder first means a folder name reused by the next case starts empty.
    std::filesystem::remove_all(mDir);
    std::filesystem::create_directories(mDir);
    std::ofstream(mDir / "xdg-open") << "#!/bin/sh\n" << body << "\n";
    // owner_all gives the owner read, write and execute, which the script needs in order to be
    // run.
    std::filesystem::permissions(mDir / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    mPath = path ? path : "";
    // PATH is replaced, not extended, so only this folder is searched. If PATH was unset, the
    // destructor leaves it set but empty.
    setenv("PATH", mDir.c_str(), 1);
  }
  ~StandInOpener() { setenv("PATH", mPath.c_str(), 1); }
  // Copies are deleted, so no two objects restore PATH.
  StandInOpener(const StandInOpener&) = delete;
  StandInOpener& operator=(const StandInOpener&) = delete;
  const std::filesystem::path& Dir() const { return mDir; }

private:
  std::filesystem::path mDir;
  std::string mPath;
};

// Polls as the editor's tick does until no opener is followed any more (at most ten seconds).
void PollUntilSettled(DesktopOpenings& openings) {
  // 1000 rounds, each waiting 10 ms, make the ten-second cap.
  for (int i = 0; i < 1000 && openings.NumFollowed() > 0; ++i) {
    openings.Poll();
    // Waits only while something is still followed, so a settled run returns without a final
    // sleep.
    if (openings.NumFollowed() > 0) poll(nullptr, 0, 10);
  }
}

TEST(DesktopOpener, AnOpenerThatStartsButFailsIsReportedAtALaterPoll) {
  struct Case {
    const char* body;
    bool failureReported;
  } cases[] = {
      {"exit 3", true},                 // xdg-open: no method available
      {"/bin/sleep 0.3; exit 4", true}, // failing only after a while
      {"kill -TERM $$", true},          // ended by a signal
      {"exit 0", false},
      {"/bin/sleep 0.3; exit 0", false},
  };
  for (const Case& c : cases) {
    // Built inside the loop, so PATH is restored at the end of each case.
    const StandInOpener opener("opener-exit-status", c.body);
    DesktopOpenings openings;
    int failures = 0;
    // Open returns once the script has started. The callback runs only from a later Poll, never
    // from Open itself.
    ASSERT_TRUE(openings.Open("/tmp", [&failures] { ++failures; })) << c.body;
    // Started, not waited for: the answer comes with a poll.
    EXPECT_EQ(failures, 0) << c.body;
    PollUntilSettled(openings);
    EXPECT_EQ(openings.NumFollowed(), 0u) << c.body;
    EXPECT_EQ(failures, c.failureReported ? 1 : 0) << c.body;
  }
}

TEST(DesktopOpener, AnOpenerFollowedWhenTheEditorGoesIsLeftAlone) {
  const StandInOpener opener("opener-outlived", "/bin/sleep 0.3; exit 3");
  int failures = 0;
  {
    DesktopOpenings openings;
    // The script sleeps 0.3 s and then fails, by which time this object is gone.
    ASSERT_TRUE(openings.Open("/tmp", [&failures] { ++failures; }));
    openings.Poll(); // still running: the poll does not wait for it
    EXPECT_EQ(openings.NumFollowed(), 1u);
  }
  // Half a second outlasts the script's 0.3 s, so its failure has happened by the time the count
  // is checked.
  poll(nullptr, 0, 500); // the watcher finds nobody listening, and ends quietly
  EXPECT_EQ(failures, 0);
}

TEST(DesktopOpener, StartsTheOpenerOnThePathWithTheTargetAsItsOnlyArgument) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(FERROLITH_TEST_OUTPUT) / "fake-opener-target";
  fs::remove_all(dir);
  // A shell would read the semicolon and the $(...) in this folder name as code. The exact output
  // below shows the path arrives as one untouched argument.
  fs::create_directories(dir / "Ferrolith manual; $(id)");
  const fs::path target = dir / "Ferrolith manual; $(id)" / "index.html";
  std::ofstream(target) << "<html></html>";
  // A stand-in xdg-open that writes its argument count and arguments into a pipe the test reads.
  const fs::path fifo = dir / "arguments";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The script prints its argument count, then each argument on its own line, into the pipe.
  const StandInOpener opener("fake-opener", "printf '%s\\n' \"$#\" \"$@\" > '" + fifo.string() + "'");
  // O_NONBLOCK lets the read end open at once, before any writer exists.
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);

  DesktopOpenings openings;
  int failures = 0;
  const bool started = openings.Open(target.string(), [&failures] { ++failures; });
  EXPECT_TRUE(started);

  // Read until the opener closes the pipe; a pipe no writer has opened yet stays silent.
  std::string received;
  for (pollfd p{fd, POLLIN, 0}; started && poll(&p, 1, 10000) > 0;) {
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A read of 0 means the writer closed the pipe, so the whole output has arrived.
    if (n == 0) break;
    if (n > 0) received.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  // Expected output: "1", then the target path, each followed by a newline.
  EXPECT_EQ(received, "1\n" + target.string() + "\n");
  PollUntilSettled(openings);
  EXPECT_EQ(failures, 0);
}

} // namespace

// The editor view through the VST3 interfaces: size and scale, the headless picture, the tool
// that renders a bundle's editor, and (with an X display) opening, rescaling, closing and
// reopening in a host window.

#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "EditorShot.h"
#include "EditorTestPlug.h"
#include "FakeChooserProgram.h"
#include "FileChooser.h"
#include "IGraphics.h"
#include "ITextEntryControl.h"
#include "PlugViewFactory.h"
#include "PlugViewSnapshot.h"
#include "TestFrame.h"
#include "Waiting.h"
#include "X11TestWindow.h"
#include "XdndSource.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstplugview.h"

using namespace Steinberg;
using editortest::EditorTestPlug;

namespace {

struct ViewPtr {
  IPlugView* view;
  ~ViewPtr() {
    if (view) view->release();
  }
  IPlugView* operator->() const { return view; }
};

struct Picture {
  explicit Picture(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Picture() { cairo_surface_destroy(surface); }
  bool Ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
  int Width() const { return cairo_image_surface_get_width(surface); }
  int Height() const { return cairo_image_surface_get_height(surface); }
  uint32_t Pixel(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }
  cairo_surface_t* surface;
};

constexpr uint32_t kHeaderStrip = 0x282A2C; // (40, 42, 44)
constexpr uint32_t kHeaderBar = 0x222426;   // (34, 36, 38)

struct EditorView : ::testing::Test {
  std::unique_ptr<EditorTestPlug> plug = std::make_unique<EditorTestPlug>(iplug::InstanceInfo{});
  ViewPtr view{iplug::vst3::MakePlugView(*plug)};
};

TEST_F(EditorView, OffersTheX11EmbeddingAndItsSizeAtTheGUIScale) {
  ASSERT_NE(view.view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
  ViewRect r;
  EXPECT_EQ(view->getSize(&r), kResultOk);
  EXPECT_EQ(r.getWidth(), 960);
  EXPECT_EQ(r.getHeight(), 720);
  EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
}

TEST_F(EditorView, StartsAtTheSavedGUIScaleAndFollowsTheContentScale) {
  plug->GetParam(editortest::kGUIScale)->Set(1.75);
  ViewPtr fresh{iplug::vst3::MakePlugView(*plug)};
  ViewRect r;
  fresh->getSize(&r);
  EXPECT_EQ(r.getWidth(), 1680);
  IPlugViewContentScaleSupport* scaling = nullptr;
  ASSERT_EQ(fresh->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)), kResultOk);
  EXPECT_EQ(scaling->setContentScaleFactor(2.f), kResultOk);
  fresh->getSize(&r);
  EXPECT_EQ(r.getWidth(), 3360);
  EXPECT_EQ(scaling->setContentScaleFactor(-1.f), kInvalidArgument);
  scaling->release();
}

TEST_F(EditorView, RendersHeadlessAndTearsTheEditorDownAgain) {
  iplug::vst3::IPlugViewSnapshot* snapshot = nullptr;
  ASSERT_EQ(view->queryInterface(iplug::vst3::IPlugViewSnapshot::iid, reinterpret_cast<void**>(&snapshot)), kResultOk);
  const std::string path = FERROLITH_TEST_OUTPUT "/view-snapshot.png";
  EXPECT_EQ(snapshot->renderToPNG(path.c_str(), 2.f), kResultOk);
  snapshot->release();
  Picture picture(path);
  ASSERT_TRUE(picture.Ok());
  EXPECT_EQ(picture.Width(), 1920);
  EXPECT_EQ(picture.Height(), 1440);
  EXPECT_EQ(picture.Pixel(200, 20), kHeaderStrip);
  EXPECT_EQ(picture.Pixel(200, 60), kHeaderBar);
  EXPECT_EQ(plug->layouts, 1);
  EXPECT_EQ(plug->opens, 1);
  EXPECT_EQ(plug->closes, 1);
  EXPECT_EQ(plug->GetUI(), nullptr);
  EXPECT_FALSE(static_cast<bool>(plug->GetParameterValueFeed()));
}

TEST_F(EditorView, APlugInThatFailsToBuildItsEditorIsAnsweredWithAnError) {
  plug->failLayout = true;
  iplug::vst3::IPlugViewSnapshot* snapshot = nullptr;
  ASSERT_EQ(view->queryInterface(iplug::vst3::IPlugViewSnapshot::iid, reinterpret_cast<void**>(&snapshot)), kResultOk);
  EXPECT_EQ(snapshot->renderToPNG(FERROLITH_TEST_OUTPUT "/failed-snapshot.png", 1.f), kInternalError);
  snapshot->release();
  EXPECT_EQ(plug->GetUI(), nullptr);
  plug->SetEditorBuilders([]() -> iplug::igraphics::IGraphics* { throw std::runtime_error("no graphics"); }, {});
  ViewRect r;
  EXPECT_EQ(view->getSize(&r), kInternalError);
  EXPECT_EQ(view->checkSizeConstraint(&r), kInternalError);
}

TEST(EditorShotTool, RendersTheBundlesEditorAtTheAskedScale) {
  ferrolith::editorshot::ShotOptions options;
  options.output = FERROLITH_TEST_OUTPUT "/tool-shot.png";
  options.scale = 1.5f;
  options.settings = {{"Tooltips", "0"}};
  ferrolith::editorshot::ShotResult result;
  std::string error;
  ASSERT_TRUE(ferrolith::editorshot::RenderEditorShot(options, FERROLITH_EDITOR_TEST_BUNDLE, result, error)) << error;
  EXPECT_EQ(result.width, 1440);
  EXPECT_EQ(result.height, 1080);
  Picture picture(options.output);
  EXPECT_EQ(picture.Pixel(300, 15), kHeaderStrip);
  // The resizer's picture came from the bundle's own Resources folder.
  EXPECT_GT((picture.Pixel(1430, 1070) >> 16) & 0xFF, 80u);

  options.settings = {{"No such parameter", "1"}};
  EXPECT_FALSE(ferrolith::editorshot::RenderEditorShot(options, FERROLITH_EDITOR_TEST_BUNDLE, result, error));
  EXPECT_NE(error.find("No such parameter"), std::string::npos);
}

TEST(EditorShotOptions, ReadTheCommandLine) {
  using ferrolith::editorshot::ParseShotOptions;
  ferrolith::editorshot::ShotOptions o;
  std::string error;
  const char* good[] = {"shot", "--out", "a.png", "--scale", "2.5", "--set", "GUI scale=2", "--bundle", "/b"};
  ASSERT_TRUE(ParseShotOptions(9, good, o, error)) << error;
  EXPECT_EQ(o.output, "a.png");
  EXPECT_FLOAT_EQ(o.scale, 2.5f);
  ASSERT_EQ(o.settings.size(), 1u);
  EXPECT_EQ(o.settings[0].first, "GUI scale");
  EXPECT_EQ(o.bundle, "/b");
  for (const char* bad : {"--scale=2", "--scale", "--bogus"}) {
    const char* argv[] = {"shot", bad};
    ferrolith::editorshot::ShotOptions b;
    EXPECT_FALSE(ParseShotOptions(2, argv, b, error)) << bad;
  }
  const char* outOfRange[] = {"shot", "--scale", "3.5"};
  EXPECT_FALSE(ParseShotOptions(3, outOfRange, o, error));
  const char* noEquals[] = {"shot", "--set", "GUI scale"};
  EXPECT_FALSE(ParseShotOptions(3, noEquals, o, error));
}

// --- In a real X11 window --------------------------------------------------------------------

struct X11Editor : EditorView {
  std::unique_ptr<editortest::X11TestWindow> host;
  editortest::TestFrame frame;

  void SetUp() override {
    host = editortest::X11TestWindow::Open(3000, 2200);
    if (!host && (std::getenv("DISPLAY") || editortest::X11TestWindow::DisplayRequired()))
      FAIL() << "the X display in DISPLAY (" << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "unset")
             << ") does not open";
    if (!host) GTEST_SKIP() << "no X display (DISPLAY is unset; scripts/host-tests runs these under Xvfb)";
    view->setFrame(&frame);
  }
  void TearDown() override {
    if (!host) return;
    view->removed();
    view->setFrame(nullptr);
  }
  void* ParentHandle() const { return host->Handle(); }
  uint32_t ParentPixel(int x, int y) const { return host->Pixel(x, y); }
};

TEST_F(X11Editor, OpensInTheHostWindowRescalesAndReopensAtTheRememberedScale) {
  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(plug->opens, 1);
  EXPECT_EQ(plug->layouts, 1);
  ASSERT_NE(frame.events, nullptr);
  ASSERT_EQ(frame.timers.size(), 1u);
  EXPECT_EQ(frame.intervals[0], 1000u / 60u);
  for (int i = 0; i < 3; ++i) frame.Pump();
  EXPECT_EQ(ParentPixel(100, 10), kHeaderStrip);
  EXPECT_EQ(ParentPixel(100, 30), kHeaderBar);

  // The plug-in rescales its editor: the window and the host follow.
  plug->GetUI()->Resize(960, 720, 1.25f);
  ASSERT_FALSE(frame.resizes.empty());
  EXPECT_EQ(frame.resizes.back().getWidth(), 1200);
  frame.Pump();
  ViewRect r;
  view->getSize(&r);
  EXPECT_EQ(r.getHeight(), 900);
  EXPECT_EQ(ParentPixel(1150, 30), kHeaderBar);
  EXPECT_DOUBLE_EQ(plug->GetParam(editortest::kGUIScale)->Value(), 1.25);

  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(plug->closes, 1);
  EXPECT_EQ(plug->GetUI(), nullptr);
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_EQ(frame.events, nullptr);

  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(plug->layouts, 2);
  EXPECT_FLOAT_EQ(plug->GetUI()->GetDrawScale(), 1.25f);
  view->getSize(&r);
  EXPECT_EQ(r.getWidth(), 1200);
  EXPECT_EQ(view->removed(), kResultOk);
}

TEST_F(X11Editor, StaysWithinTheWorkAreaTheWindowManagerGives) {
  // A screen 1,100 pixels tall less its panels: 200 % would be 1,440 pixels tall.
  host->PublishWorkArea(1900, 1100);
  plug->GetParam(editortest::kGUIScale)->Set(2.0);
  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  // Fitted at the first tick, not inside the host's call: the scale it changes reaches the host.
  EXPECT_FLOAT_EQ(plug->GetUI()->GetDrawScale(), 2.f);
  EXPECT_TRUE(frame.resizes.empty());
  frame.Pump();
  const float fitted = 1.52f; // 720 x 1.52 = 1,094; 1.53 would be 1,102
  EXPECT_FLOAT_EQ(plug->GetUI()->GetDrawScale(), fitted);
  int w = 0, h = 0;
  host->EmbeddedSize(w, h);
  EXPECT_EQ(h, static_cast<int>(std::lround(720.f * fitted)));
  // The host, which asked for the size before the room was known, hears the fitted one.
  ASSERT_FALSE(frame.resizes.empty());
  EXPECT_EQ(frame.resizes.back().getHeight(), h);
  EXPECT_DOUBLE_EQ(plug->GetParam(editortest::kGUIScale)->Value(), static_cast<double>(fitted));

  // A drag of the corner far below the screen's edge, through X events.
  const int cornerX = w - 5, cornerY = h - 5;
  host->SendMotion(cornerX, cornerY, false);
  host->SendButton(cornerX, cornerY, true, 1000);
  frame.Pump();
  ASSERT_TRUE(plug->GetUI()->GetResizingInProcess());
  host->SendMotion(1200, 900, true);
  frame.Pump();
  EXPECT_FLOAT_EQ(plug->GetUI()->GetDrawScale(), 1.25f);
  host->SendMotion(2000, 1433, true);
  frame.Pump();
  host->SendButton(2000, 1433, false, 1100);
  frame.Pump();
  EXPECT_FLOAT_EQ(plug->GetUI()->GetDrawScale(), fitted);
  host->EmbeddedSize(w, h);
  EXPECT_LE(h, 1100);
  host->RestoreWorkArea();
}

TEST_F(X11Editor, FitsTheMonitorItIsOnRatherThanTheWorkAreaOfAllMonitors) {
  // A work area that spans both monitors, as window managers publish it; the window's monitor
  // is 900 pixels tall, where 200 % would be 1,440.
  host->PublishWorkArea(2048, 1600);
  if (!host->PublishMonitors(1600, 900)) GTEST_SKIP() << "the X server has no XRandR 1.5 monitors";
  plug->GetParam(editortest::kGUIScale)->Set(2.0);
  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  frame.Pump();
  EXPECT_FLOAT_EQ(plug->GetUI()->GetDrawScale(), 1.25f); // 720 x 1.25 = 900
  host->RestoreMonitors();
  host->RestoreWorkArea();
}

TEST_F(X11Editor, ADoubleClickOnTheResizerReachesThePluginThroughXEvents) {
  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  frame.Pump();
  host->SendClick(952, 712, 1000);
  host->SendClick(952, 712, 1150);
  frame.Pump();
  EXPECT_EQ(std::count(plug->changes.begin(), plug->changes.end(), editortest::kActionGUIScaleToggle), 1);
  // Clicks far apart in time are two single clicks.
  host->SendClick(952, 712, 5000);
  frame.Pump();
  EXPECT_EQ(std::count(plug->changes.begin(), plug->changes.end(), editortest::kActionGUIScaleToggle), 1);
}

// Each frame waits for the X server, which reads the events that arrived meanwhile into the
// connection's queue: the host's run loop, watching the socket, would not call for them again.
// The frame serves them itself, so a click is never left waiting for the next event.
TEST_F(X11Editor, EventsReadWhileAFrameIsDrawnAreServedInThatFrame) {
  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  frame.Pump();
  host->SendClick(952, 712, 1000);
  host->SendClick(952, 712, 1150);
  plug->GetUI()->SetAllControlsDirty();
  for (auto* timer : frame.timers) timer->onTimer();
  EXPECT_EQ(std::count(plug->changes.begin(), plug->changes.end(), editortest::kActionGUIScaleToggle), 1);
}

// A host may size the window it embeds the editor in, and ours with it, at a size asked for
// earlier in a quick drag on the corner, and stay there. Once no drag is under way the host is
// asked for the editor's size again, a few times; a host that keeps its own gets an editor drawn
// at the scale that fills it, with the GUI scale parameter to match. A host that follows keeps
// the editor's.
TEST_F(X11Editor, WindowAndDrawingAgreeOnTheScaleWhateverSizeTheHostKeeps) {
  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  frame.Pump();
  const auto pumpFor = [&](int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      frame.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  };
  for (bool hostFollows : {true, false}) {
    plug->GetUI()->Resize(960, 720, 1.5f);
    plug->GetUI()->Resize(960, 720, 1.7f);
    frame.Pump();
    frame.resizes.clear();
    // The host settles at the size of the first request.
    host->ResizeEmbedded(1440, 1080);
    pumpFor(600);
    ASSERT_FALSE(frame.resizes.empty()) << "the host is asked again";
    EXPECT_EQ(frame.resizes.back().getWidth(), 1632);
    if (hostFollows) host->ResizeEmbedded(1632, 1224);
    pumpFor(1800);
    const float expected = hostFollows ? 1.7f : 1.5f;
    EXPECT_FLOAT_EQ(plug->GetUI()->GetDrawScale(), expected)
        << (hostFollows ? "a host that follows" : "a host that stays");
    int w = 0, h = 0;
    host->EmbeddedSize(w, h);
    EXPECT_EQ(w, static_cast<int>(std::lround(960.f * expected)));
    EXPECT_EQ(h, static_cast<int>(std::lround(720.f * expected)));
    ViewRect r;
    view->getSize(&r);
    EXPECT_EQ(r.getWidth(), w);
    EXPECT_DOUBLE_EQ(plug->GetParam(editortest::kGUIScale)->Value(), static_cast<double>(expected));
    // The editor draws the header at the window's right end.
    EXPECT_EQ(ParentPixel(w - 10, static_cast<int>(30.f * expected)), kHeaderBar);
  }
}

// A control bound to a parameter that draws nothing of its own.
struct BoundSpot final : iplug::igraphics::IControl {
  BoundSpot(const iplug::igraphics::IRECT& r, int paramIdx) : IControl(r, paramIdx) {}
  void Draw(iplug::igraphics::IGraphics&) override {}
};

TEST_F(X11Editor, NamesTheParameterUnderAPixelOfTheOpenWindow) {
  FUnknownPtr<Vst::IParameterFinder> finder(view.view);
  ASSERT_TRUE(finder);
  Vst::ParamID found = 12345;
  // Nothing is open yet.
  EXPECT_EQ(finder->findParameter(10, 10, found), kResultFalse);

  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  plug->GetUI()->AttachControl(new BoundSpot({100.f, 100.f, 140.f, 120.f}, 7));
  plug->GetUI()->Resize(960, 720, 1.5f);
  // Window pixels at 150 %: the control covers 150..210 x 150..180.
  struct Case {
    int x, y;
    tresult result;
  };
  for (const Case& c : {Case{151, 151, kResultOk}, Case{209, 179, kResultOk}, Case{145, 160, kResultFalse},
                        Case{215, 160, kResultFalse}, Case{10, 10, kResultFalse}, Case{1428, 1068, kResultFalse}}) {
    found = 12345;
    EXPECT_EQ(finder->findParameter(c.x, c.y, found), c.result) << c.x << ", " << c.y;
    if (c.result == kResultOk) {
      EXPECT_EQ(found, 7u);
    }
  }
  // The hidden parameter holders take no room in the window.
  for (int y = 0; y < 1080; y += 9)
    for (int x = 0; x < 1440; x += 9)
      if (finder->findParameter(x, y, found) == kResultOk) {
        ASSERT_EQ(found, 7u) << x << ", " << y;
      }
}

// Hides the pointer from mouse down to mouse up, as the editor's value controls do.
struct DragSpot final : iplug::igraphics::IControl {
  explicit DragSpot(const iplug::igraphics::IRECT& r) : IControl(r) {}
  void Draw(iplug::igraphics::IGraphics&) override {}
  void OnMouseDown(float, float, const iplug::igraphics::IMouseMod&) override { GetUI()->HideMouseCursor(true, true); }
  void OnMouseUp(float, float, const iplug::igraphics::IMouseMod&) override { GetUI()->HideMouseCursor(false, true); }
};

TEST_F(X11Editor, APointerHiddenForADragComesBackWhereTheDragBegan) {
  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  plug->GetUI()->AttachControl(new DragSpot({100.f, 100.f, 200.f, 200.f}));
  frame.Pump();
  host->WarpPointer(150, 150);
  host->SendButton(150, 150, true, 1000);
  frame.Pump();
  EXPECT_TRUE(plug->GetUI()->IsCursorHidden());
  // The hidden pointer travels on with the drag, even out of the window.
  host->WarpPointer(2500, 20);
  host->SendButton(2500, 20, false, 1400);
  frame.Pump();
  EXPECT_FALSE(plug->GetUI()->IsCursorHidden());
  int x = 0, y = 0;
  host->PointerPosition(x, y);
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 150);
}

// Records what the pointer does over it.
struct PointerSpot final : iplug::igraphics::IControl {
  explicit PointerSpot(const iplug::igraphics::IRECT& r) : IControl(r) {}
  void Draw(iplug::igraphics::IGraphics&) override {}
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override {
    IControl::OnMouseOver(x, y, mod);
    hovered = true;
  }
  void OnMouseOut() override {
    IControl::OnMouseOut();
    hovered = false;
    ++outs;
  }
  void OnMouseDrag(float, float, float, float dY, const iplug::igraphics::IMouseMod&) override { dragged += dY; }
  bool hovered = false;
  int outs = 0;
  float dragged = 0.f;
};

TEST_F(X11Editor, AWindowManagersClickGrabNeitherEndsADragNorTheHover) {
  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  auto* spot = new PointerSpot({100.f, 100.f, 200.f, 200.f});
  plug->GetUI()->AttachControl(spot);
  frame.Pump();
  host->SendCrossing(true, false, 150, 150);
  host->SendMotion(150, 150, false);
  frame.Pump();
  ASSERT_TRUE(spot->hovered);
  // The window manager grabs the pointer for the click and lets it go again.
  host->SendCrossing(false, true, 150, 150);
  host->SendButton(150, 150, true, 1000);
  host->SendCrossing(true, true, 150, 150);
  host->SendMotion(150, 170, true);
  frame.Pump();
  EXPECT_TRUE(spot->hovered);
  EXPECT_EQ(spot->outs, 0);
  EXPECT_FLOAT_EQ(spot->dragged, 20.f);
  // A drag that really leaves the window ends the hover only once the button is up.
  host->SendMotion(150, 2500, true);
  host->SendCrossing(false, false, 150, 2500);
  frame.Pump();
  EXPECT_EQ(spot->outs, 0);
  host->SendButton(150, 2500, false, 1400);
  frame.Pump();
  EXPECT_FALSE(spot->hovered);
  EXPECT_EQ(spot->outs, 1);
  // Back in, then out without a button: the pointer left.
  host->SendCrossing(true, false, 150, 150);
  frame.Pump();
  EXPECT_TRUE(spot->hovered);
  host->SendCrossing(false, false, 0, 0);
  frame.Pump();
  EXPECT_EQ(spot->outs, 2);
}

TEST_F(X11Editor, AnOpenTextEntryHoldsTheKeyboardFocusAndGivesItBack) {
  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  auto* spot = new PointerSpot({100.f, 100.f, 200.f, 200.f});
  iplug::igraphics::IGraphics& ui = *plug->GetUI();
  ui.AttachControl(spot);
  ui.AttachTextEntryControl();
  frame.Pump();
  host->TakeFocus();
  ASSERT_TRUE(host->HasFocus());
  frame.Pump();
  EXPECT_TRUE(host->HasFocus()); // nothing to type into: the host keeps its keys

  ui.CreateTextEntry(*spot, iplug::igraphics::IText{}, spot->GetRECT(), "1");
  frame.Pump();
  EXPECT_TRUE(host->EmbeddedHasFocus());
  ui.GetTextEntryControl()->End(false);
  frame.Pump();
  EXPECT_TRUE(host->HasFocus());
}

TEST_F(X11Editor, AnOpenDialogTakesTheKeyboardBackFromTheHostsWindowAndItsEnterAndEscapeKeys) {
  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  iplug::igraphics::IGraphics& ui = *plug->GetUI();
  ui.SetDesktopSession({}); // the path is typed in the editor
  host->TakeFocus();
  frame.Pump();
  std::string path = "unset";
  const auto prompt = [&] {
    path = "unset";
    ui.PromptForFile(iplug::igraphics::EFileAction::Open, "/tmp", "ovs", [&](const std::string& p) { path = p; });
    frame.Pump();
    EXPECT_TRUE(host->EmbeddedHasFocus());
  };
  prompt();
  // A window manager focuses the host's window for the click that opened the dialog, or the host
  // takes the focus the window manager offers it, after the editor took it.
  host->TakeFocus();
  frame.Pump();
  EXPECT_TRUE(host->EmbeddedHasFocus());
  // The same for a click in the dialog, the window manager acting before the editor hears it.
  host->TakeFocus();
  host->SendClick(480, 300, 1000);
  frame.Pump();
  EXPECT_TRUE(host->EmbeddedHasFocus());
  host->SendKey("a");
  host->SendKey("KP_Enter");
  frame.Pump();
  EXPECT_EQ(path, "/tmp/a.ovs");
  EXPECT_FALSE(ui.IsDialogOpen());
  EXPECT_TRUE(host->HasFocus());

  prompt();
  host->SendKey("Escape");
  frame.Pump();
  EXPECT_EQ(path, "");
  prompt();
  host->SendKey("Return");
  frame.Pump();
  EXPECT_FALSE(ui.IsDialogOpen());

  // Focus given to another application's window stays there.
  prompt();
  const auto other = editortest::X11TestWindow::Open(200, 200);
  ASSERT_NE(other, nullptr);
  other->TakeFocus();
  frame.Pump();
  EXPECT_TRUE(other->HasFocus());
}

TEST_F(X11Editor, AChooserGoesWhenTheHostTakesItsWindowAwayButStaysWhileItIsIconified) {
  const ferrolith_test::FakeChooserProgram zenity("zenity", "exec sleep 30");
  iplug::desktop::DesktopSession session;
  session.searchPath = zenity.Folder();
  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  iplug::igraphics::IGraphics& ui = *plug->GetUI();
  ui.SetDesktopSession(session);
  bool answered = false;
  const auto ask = [&] {
    ui.PromptForFile(iplug::igraphics::EFileAction::Save, "/tmp", "ovs", [&](const std::string&) { answered = true; });
    EXPECT_TRUE(ferrolith_test::WaitUntil([&] { return zenity.ProcessId() > 0 && kill(zenity.ProcessId(), 0) == 0; }));
    return zenity.ProcessId();
  };
  const int first = ask();
  host->Iconify();
  frame.Pump();
  EXPECT_TRUE(ui.IsFileChooserOpen());
  EXPECT_EQ(kill(first, 0), 0);
  host->Show();
  frame.Pump();
  // Closed as Ardour closes its plug-in window: hidden, the view neither removed nor released.
  host->Withdraw();
  frame.Pump();
  EXPECT_FALSE(ui.IsFileChooserOpen());
  EXPECT_NE(kill(first, 0), 0);
  frame.Pump();
  EXPECT_FALSE(answered);
  // Shown again, the editor asks as before.
  host->Show();
  frame.Pump();
  const int second = ask();
  EXPECT_NE(second, first);
  EXPECT_TRUE(ui.IsFileChooserOpen());
}

// Counts the presses it hears.
struct PressSpot final : iplug::igraphics::IControl {
  explicit PressSpot(const iplug::igraphics::IRECT& r) : IControl(r) {}
  void Draw(iplug::igraphics::IGraphics&) override {}
  void OnMouseDown(float, float, const iplug::igraphics::IMouseMod&) override { ++presses; }
  int presses = 0;
};

TEST_F(X11Editor, EventsReadWhileTheEditorDrawsAreHandledWithoutWaitingForMore) {
  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  iplug::igraphics::IGraphics& ui = *plug->GetUI();
  auto* spot = static_cast<PressSpot*>(ui.AttachControl(new PressSpot({100.f, 100.f, 200.f, 200.f})));
  frame.Pump();
  for (int i = 1; i <= 3; ++i) {
    // The click reaches the connection just before a frame falls due: the frame's drawing waits
    // for the server, whose answer comes after the click, so Xlib reads the click on the way.
    host->SendClick(150, 150, 1000u * static_cast<unsigned>(i));
    ui.SetAllControlsDirty();
    frame.Tick();
    // The run loop then serves the connection only if it has something to read.
    frame.ServeReadableDescriptor();
    EXPECT_EQ(spot->presses, i);
  }
}

// Takes dropped files, as the preset menu does, and keeps the last path.
struct DropSpot final : iplug::igraphics::IControl {
  explicit DropSpot(const iplug::igraphics::IRECT& r) : IControl(r) {}
  void Draw(iplug::igraphics::IGraphics&) override {}
  bool TakesDrops() const override { return true; }
  void OnDrop(const char* path) override { dropped = path; }
  std::string dropped;
};

// Files dragged from the desktop onto the open editor at 150 %: a file on a control that takes
// drops reaches it; a file elsewhere and a drop of text are refused with the editor's message.
void CheckDrops(X11Editor& t) {
  auto source = editortest::XdndSource::Open();
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(t.view->attached(t.ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  iplug::igraphics::IGraphics& ui = *t.plug->GetUI();
  auto* spot = static_cast<DropSpot*>(ui.AttachControl(new DropSpot({100.f, 100.f, 200.f, 140.f})));
  ui.SetDropRefusal("Drop", "Only files dropped on the spot are taken.");
  ui.Resize(960, 720, 1.5f);
  t.frame.Pump();
  const auto screen = [&](int x, int y) {
    int rootX = 0, rootY = 0;
    t.host->ScreenPosition(x, y, rootX, rootY);
    return std::pair{rootX, rootY};
  };
  const auto pump = [&] { t.frame.Pump(); };
  const std::vector<std::string> files = {"text/uri-list"};
  const std::string list = "# dragged\r\nfile:///tmp/Dropped%20One.ovs\r\nfile:///tmp/second.ovs\r\n";

  auto [x, y] = screen(225, 180); // editor point (150, 120)
  auto result = source->DragAndDrop(x, y, files, list, pump);
  EXPECT_TRUE(result.targetFound && result.statusAccepted && result.finished && result.dropTaken);
  EXPECT_EQ(spot->dropped, "/tmp/Dropped One.ovs");
  EXPECT_FALSE(ui.IsDialogOpen());

  // Offered among many types (listed on the source's window), the file is found all the same.
  spot->dropped.clear();
  result = source->DragAndDrop(x, y, {"text/plain", "UTF8_STRING", "STRING", "text/uri-list"}, list, pump);
  EXPECT_TRUE(result.finished && result.dropTaken);
  EXPECT_EQ(spot->dropped, "/tmp/Dropped One.ovs");

  spot->dropped.clear();
  std::tie(x, y) = screen(600, 600);
  result = source->DragAndDrop(x, y, files, list, pump);
  EXPECT_TRUE(result.finished);
  EXPECT_FALSE(result.dropTaken);
  EXPECT_TRUE(ui.IsDialogOpen());
  ui.OnKeyDown(0.f, 0.f, iplug::igraphics::IKeyPress(iplug::igraphics::EKey::Return));
  EXPECT_FALSE(ui.IsDialogOpen());

  std::tie(x, y) = screen(225, 180);
  result = source->DragAndDrop(x, y, {"text/plain", "UTF8_STRING"}, "some words", pump);
  EXPECT_TRUE(result.finished);
  EXPECT_FALSE(result.dropTaken);
  EXPECT_TRUE(ui.IsDialogOpen());
  EXPECT_EQ(spot->dropped, "");
}

TEST_F(X11Editor, TakesFilesDroppedFromTheDesktopAndRefusesOthers) { CheckDrops(*this); }

TEST_F(X11Editor, TakesDroppedFilesUnderAWindowManagerToo) {
  auto manager = editortest::TestWindowManager::Start();
  if (!manager) GTEST_SKIP() << "no window manager (scripts/setup installs openbox)";
  ASSERT_TRUE(manager->WaitUntilFramed(ParentHandle()));
  CheckDrops(*this);
}

TEST_F(X11Editor, FailuresInThePlugInAreAnsweredAndLeaveNothingOnTheRunLoop) {
  plug->failLayout = true;
  EXPECT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kInternalError);
  EXPECT_EQ(plug->GetUI(), nullptr);
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_EQ(frame.events, nullptr);

  plug->failLayout = false;
  plug->failClose = true;
  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  ASSERT_FALSE(frame.timers.empty());
  EXPECT_EQ(view->removed(), kInternalError);
  EXPECT_EQ(plug->GetUI(), nullptr);
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_EQ(frame.events, nullptr);
  // The view opens again.
  plug->failClose = false;
  EXPECT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
}

TEST_F(X11Editor, SurvivesTheHostDestroyingItsWindowFirst) {
  ASSERT_EQ(view->attached(ParentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  frame.Pump();
  void* stale = ParentHandle();
  host->Destroy();
  // The view draws on into the window that is gone before it hears of it; its X errors must
  // not reach Xlib's default handler, which would end the host.
  plug->GetUI()->SetAllControlsDirty();
  frame.Pump();
  plug->GetUI()->Resize(960, 720, 1.25f);
  frame.Pump();
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(plug->closes, 1);
  // A parent that no longer exists is refused.
  EXPECT_EQ(view->attached(stale, kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_EQ(plug->GetUI(), nullptr);
}

} // namespace

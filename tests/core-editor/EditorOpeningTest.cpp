// Opening the plug-in's editor: its size at the GUI scale (also from the default preset), the
// layout run once per graphics, the values the controls show, and reopening.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EditorSession.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IControl.h"
#include "IGraphics.h"
#include "ParamIds.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace {

using ferrolith_test::EditorSession;

// The plug-in is declared before the session that refers to it; each test opens the editor itself.
struct Opening : ::testing::Test {
  Ferrolith plug{iplug::InstanceInfo{}, MakeFerrolithEditor};
  EditorSession editor{plug};
};

// The layout always measures 960 by 720 points. The view's pixels are those sizes times the scale,
// truncated to int, so 1.5 gives 1440 by 1080.
void ExpectEditorSize(const EditorSession& editor, float scale) {
  const auto& g = editor.Graphics();
  EXPECT_EQ(g.Width(), 960);
  EXPECT_EQ(g.Height(), 720);
  EXPECT_FLOAT_EQ(g.GetDrawScale(), scale);
  EXPECT_EQ(editor.View().PixelWidth(), static_cast<int>(960 * scale));
  EXPECT_EQ(editor.View().PixelHeight(), static_cast<int>(720 * scale));
}

TEST_F(Opening, TheGraphicsIs960By720AtTheGuiScale) {
  editor.Open();
  ASSERT_TRUE(editor.IsOpen());
  // While the editor is open, the plug-in's UI pointer is the session's graphics; after Close it
  // is null.
  EXPECT_EQ(plug.GetUI(), &editor.Graphics());
  ExpectEditorSize(editor, 1.f);
  EXPECT_GT(editor.Graphics().NControls(), 0);
  EXPECT_DOUBLE_EQ(plug.GetParam(kGUIScale)->Value(), 1.0);
  editor.Close();
  EXPECT_EQ(plug.GetUI(), nullptr);

  // A second instance whose scale parameter is already 2 before any editor exists opens at 1920 by
  // 1440 pixels.
  Ferrolith larger{iplug::InstanceInfo{}, MakeFerrolithEditor};
  larger.SetParameterAndNotify(kGUIScale, false, 2.0);
  EditorSession largerEditor{larger};
  largerEditor.Open();
  ExpectEditorSize(largerEditor, 2.f);
}

TEST_F(Opening, ADefaultPresetWithScale150OpensTheNextEditorAt1440By1080) {
  // The file must not exist beforehand, so the next instance can only read the preset saved here.
  const std::string presetFile = plug.Paths().VST3FolderPath() + "/default.ovs";
  ASSERT_FALSE(std::filesystem::exists(presetFile));
  plug.SetParameterAndNotify(kGUIScale, false, 1.5);
  ASSERT_TRUE(plug.SaveDefaultPreset());
  {
    Ferrolith next{iplug::InstanceInfo{}, MakeFerrolithEditor};
    EXPECT_DOUBLE_EQ(next.Settings().guiScale, 1.5);
    EditorSession nextEditor{next};
    nextEditor.Open();
    ExpectEditorSize(nextEditor, 1.5f);
    EXPECT_EQ(nextEditor.View().PixelWidth(), 1440);
    EXPECT_EQ(nextEditor.View().PixelHeight(), 1080);
  }
  // Without the file, a new instance opens at scale 1.
  std::filesystem::remove(presetFile);
  Ferrolith withoutPreset{iplug::InstanceInfo{}, MakeFerrolithEditor};
  EditorSession plainEditor{withoutPreset};
  plainEditor.Open();
  ExpectEditorSize(plainEditor, 1.f);
}

TEST_F(Opening, ASecondLayoutOnTheSameGraphicsAttachesNothing) {
  editor.Open();
  auto& g = editor.Graphics();
  std::vector<const iplug::igraphics::IControl*> before;
  // Control pointers in attach order, so the comparison catches added controls as well as
  // reordered ones.
  g.ForEachControl([&](iplug::igraphics::IControl& c) { before.push_back(&c); });
  plug.LayoutGraphics(&g);
  std::vector<const iplug::igraphics::IControl*> after;
  g.ForEachControl([&](iplug::igraphics::IControl& c) { after.push_back(&c); });
  EXPECT_EQ(after, before);
  EXPECT_DOUBLE_EQ(plug.GetParam(kGUIScale)->Value(), 1.0);
}

// Every control bound to a parameter shows that parameter's value, normalised.
void ExpectControlsShowTheirParameters(const Ferrolith& plug, const iplug::igraphics::IGraphics& g) {
  // Counts controls bound to a parameter (index not negative) and expects at least 12, so an
  // editor with no bound controls cannot pass.
  int bound = 0;
  g.ForEachControl([&](iplug::igraphics::IControl& c) {
    const int idx = c.GetParamIdx();
    if (idx < 0) return;
    ++bound;
    EXPECT_NEAR(c.GetValue(), plug.GetParam(idx)->GetNormalized(), 1e-9) << "parameter " << idx;
  });
  EXPECT_GE(bound, 12);
}

TEST_F(Opening, ControlsShowValuesSetWhileNoEditorExisted) {
  // Values the host set without notifying anyone (no editor was there to tell).
  plug.GetParam(kTooltips_mode)->Set(0);
  plug.GetParam(kClip0Active)->Set(0);
  plug.GetParam(kDeltaClip_mode)->Set(1);
  plug.GetParam(kDisableMeterAnimations)->Set(1);
  // Opening must push these values to the controls by itself.
  editor.Open();
  ExpectControlsShowTheirParameters(plug, editor.Graphics());
}

TEST_F(Opening, TheOpenHookSendsEveryParameterToTheControls) {
  editor.Open();
  // Change values behind the controls' back, then run the hook alone.
  plug.GetParam(kSmartSilence_mode)->Set(1);
  plug.GetParam(kClip0Solo)->Set(1);
  plug.GetParam(kOSOfflineMode)->Set(plug.GetParam(kOSOfflineMode)->GetMax());
  plug.GetParam(kGUIScale)->Set(2.5);
  // Only the hook runs here, with no layout, so the controls can get their values only from it.
  plug.OnEditorOpen();
  ExpectControlsShowTheirParameters(plug, editor.Graphics());
}

TEST_F(Opening, ReopeningBuildsTheEditorAgainAtTheRememberedScale) {
  editor.Open();
  const int controls = editor.Graphics().NControls();
  // Drag the corner resizer to 150 % (the pointer at 1440 x 1080 pixels).
  editor.View().MouseMove(955, 715);
  editor.View().MouseDown(955, 715);
  editor.View().MouseDrag(1440, 1080);
  editor.View().MouseUp(1440, 1080);
  // The pointer at 1440 px over a 960-point layout gives 1.5.
  ASSERT_FLOAT_EQ(editor.Graphics().GetDrawScale(), 1.5f);
  editor.Close();

  // The session remembered 1.5 at Close. Reopening builds the same number of controls at that
  // size, and an idle tick leaves the size unchanged.
  editor.Open();
  ExpectEditorSize(editor, 1.5f);
  EXPECT_EQ(editor.Graphics().NControls(), controls);
  EXPECT_DOUBLE_EQ(plug.GetParam(kGUIScale)->Value(), 1.5);
  editor.Idle();
  ExpectEditorSize(editor, 1.5f);
}

TEST_F(Opening, AScaleRecalledWhileClosedWinsOverTheLastWindow) {
  editor.Open();
  editor.Close();
  // Close saved the window at scale 1; the recall after it sets 2, and opening uses 2.
  plug.GetParam(kGUIScale)->Set(2.0);
  plug.OnParameterChange(kGUIScale, iplug::kPresetRecall, -1);
  editor.Open();
  ExpectEditorSize(editor, 2.0f);
  EXPECT_DOUBLE_EQ(plug.GetParam(kGUIScale)->Value(), 2.0);
}

} // namespace

// The update icon: its tooltips, a click asking the plug-in for a check whose outcome shows at
// the next tick, and the lit picture while an update is known.

#include <gtest/gtest.h>

#include "ControlTag.h"
#include "EditorSession.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IBUpdateControlOrv.h"
#include "IGraphics.h"
#include "MenuDriver.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace {

using namespace ferrolith_test;
using ferrolith::editor::IBUpdateControlOrv;

struct UpdateIcon : ::testing::Test {
  Ferrolith plug{iplug::InstanceInfo{}, MakeFerrolithEditor};
  EditorSession editor{plug};
  void SetUp() override { editor.Open(); }
  IBUpdateControlOrv& Icon() {
    return *dynamic_cast<IBUpdateControlOrv*>(editor.Graphics().FindControlByTag(kCtrlTagUpdateIcon));
  }
  // Whether the icon shows accent-coloured pixels.
  bool Lit() {
    editor.View().RenderAll();
    for (int y = 8; y < 32; ++y)
      for (int x = 920; x < 944; ++x) {
        const auto c = editor.View().Pixel(x, y);
        if (c.R > 200 && c.G > 150 && c.G < 200 && c.B < 100) return true;
      }
    return false;
  }
};

TEST_F(UpdateIcon, TheLayoutsTooltipGivesWayToTheIconsOwnAtTheFirstDrawing) {
  EXPECT_EQ(Icon().GetTooltip(), "Click to check for update");
  editor.View().RenderAll();
  EXPECT_EQ(Icon().GetTooltip(), IBUpdateControlOrv::kTooltipIdle);
  Icon().SetValue(1.0);
  EXPECT_TRUE(Lit());
  EXPECT_EQ(Icon().GetTooltip(), IBUpdateControlOrv::kTooltipAvailable);
  Icon().SetValue(0.0);
  EXPECT_FALSE(Lit());
}

TEST_F(UpdateIcon, AClickChecksAtTheNextTickAndShowsTheOutcome) {
  ClickControl(editor, kCtrlTagUpdateIcon);
  EXPECT_FALSE(editor.Graphics().IsDialogOpen());
  editor.Idle();
  // This build knows no version service: the check answers at once that none is available.
  ASSERT_TRUE(editor.Graphics().IsDialogOpen());
  editor.View().RenderAll();
  editor.View().WritePNG(FERROLITH_TEST_OUTPUT "/update-check.png");
  // Nothing newer is known, so the tick leaves the icon dark.
  EXPECT_EQ(Icon().GetValue(), 0.0);
}

TEST_F(UpdateIcon, ChecksAreOnlyAskedForWhileTheEditorIsOpen) {
  editor.Close();
  plug.OnParameterChange(kActionCheckUpdate, 3, -1);
  editor.Open();
  editor.Idle();
  EXPECT_FALSE(editor.Graphics().IsDialogOpen());
}

} // namespace

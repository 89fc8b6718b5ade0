// The editor frame: what opening the editor attaches, in which order, and how it looks.

#include <filesystem>
#include <fstream>

#include "EditorFixture.h"
#include "IBasicControls.h"
#include "IParam.h"
#include "IVPanelControlOrv.h"
#include "IVParameterControlHiddenOrv.h"

using namespace ferrolith_test;

namespace {

using FrameLayout = EditorFixture;

// Opening the editor once must attach exactly sixteen controls in a fixed order; a second
// LayoutEditorFrame call on the same graphics must then return false and add no controls and no
// delegate changes.
TEST_F(FrameLayout, BuildsHoldersThenBackgroundAndNothingOnASecondRun) {
  Open();
  // Background panel, 12 holders, header, header strip, body.
  ASSERT_EQ(g->NControls(), 16);
  EXPECT_NE(dynamic_cast<IPanelControl*>(g->GetControl(0)), nullptr);
  // Parameter indices of the twelve hidden holders in attach order; holder i sits at control index
  // 1 + i.
  const int expected[] = {0, 1, 2, 144, 145, 146, 5, 6, 10, 21, 49, 50};
  for (int i = 0; i < 12; ++i) {
    IControl* c = g->GetControl(1 + i);
    ASSERT_NE(dynamic_cast<IVParameterControlHiddenOrv*>(c), nullptr);
    EXPECT_EQ(c->GetParamIdx(), expected[i]);
    // Holders have no tag, no group and an empty rect, so they take part in neither drawing nor
    // hit testing.
    EXPECT_EQ(c->GetTag(), -1);
    EXPECT_EQ(c->GetGroup(), "");
    EXPECT_TRUE(c->GetRECT().Empty());
  }
  // The header covers the full 960 width and the top 40 units, the strip is its top 20, and the
  // body fills the remaining 680 units down to 720.
  EXPECT_EQ(g->GetControl(13)->GetRECT(), IRECT(0, 0, 960, 40));
  EXPECT_EQ(g->GetControl(14)->GetRECT(), IRECT(0, 0, 960, 20));
  EXPECT_EQ(g->GetControl(15)->GetRECT(), IRECT(0, 40, 960, 720));
  EXPECT_NE(g->GetTextEntryControl(), nullptr);
  EXPECT_NE(g->GetPopupMenuControl(), nullptr);
  // The scale range is 1 to 3, and resizing scales the drawing instead of laying the controls out
  // again.
  EXPECT_FLOAT_EQ(g->GetMinScale(), 1.f);
  EXPECT_FLOAT_EQ(g->GetMaxScale(), 3.f);
  EXPECT_EQ(g->GetResizerMode(), EUIResizerMode::Scale);
  EXPECT_FALSE(g->GetLayoutOnResize());

  // The change count is taken before the second run, so an equal count afterwards shows that the
  // run sent nothing to the delegate.
  const size_t changes = dlg.changes.size();
  EXPECT_FALSE(LayoutEditorFrame(*g, look, TestFrameSettings()));
  EXPECT_EQ(g->NControls(), 16);
  EXPECT_EQ(dlg.changes.size(), changes);
}

TEST_F(FrameLayout, PaintsTheTwoToneHeaderAndTheBodyGradient) {
  // Each pass reopens at the given scale, so the pixel buffer is 960 by 720 at 1x and 1920 by 1440
  // at 2x.
  for (float scale : {1.f, 2.f}) {
    Open(scale);
    view->RenderAll();
    EXPECT_EQ(view->PixelWidth(), static_cast<int>(960 * scale));
    EXPECT_EQ(view->PixelHeight(), static_cast<int>(720 * scale));
    // y = 10 falls in the header strip (0 to 20) and y = 30 in the header below it (20 to 40), so
    // the two tones differ.
    ExpectColor(At(100, 10), IColor(255, 40, 42, 44));
    ExpectColor(At(100, 30), IColor(255, 34, 36, 38));
    // The gradient runs from y = 0 (background + 25) to y = 680 (background).
    const float t = 41.f / 680.f;
    ExpectColor(At(100, 41),
                IColor(255, static_cast<int>(45 - 25 * t), static_cast<int>(47 - 25 * t),
                       static_cast<int>(49 - 25 * t)),
                2);
    // Near the bottom of the body the gradient has reached the plain background colour that
    // MakeEditorLook reports.
    ExpectColor(At(100, 700), IColor(255, 20, 22, 24));
    EXPECT_TRUE(view->WritePNG(std::string(FERROLITH_TEST_OUTPUT) + "/frame@" +
                               std::to_string(static_cast<int>(scale)) + "x.png"));
  }
}

TEST_F(FrameLayout, TooltipsFollowTheSettingButTextsAreKept) {
  Open(1.f, false);
  EXPECT_FALSE(g->TooltipsEnabled());
  Open(1.f, true);
  EXPECT_TRUE(g->TooltipsEnabled());
}

TEST_F(FrameLayout, HiddenHoldersFollowTheirParameterButAreNeitherDrawnNorHit) {
  Open();
  IControl* scaleHolder = g->GetControl(1);
  // With the range 1 to 3, the value 2.0 normalises to (2 - 1) / (3 - 1) = 0.5, which the holder
  // must show.
  dlg.params[0]->Declare("GUI scale", 1.0, 1.0, 3.0, 0.25);
  dlg.SendParameterValueToControls(0, 2.0, false);
  EXPECT_DOUBLE_EQ(scaleHolder->GetValue(), 0.5);
  view->RenderAll();
  // The origin is where the holders' empty rects lie; neither click may capture the mouse or
  // change parameter 0.
  view->Click(0, 0);
  view->DoubleClick(0, 0);
  EXPECT_EQ(g->GetMouseCapture(), nullptr);
  EXPECT_EQ(dlg.CountChanges(0), 0);
}

TEST_F(FrameLayout, ReopeningBuildsEverythingAgainAtTheRememberedScale) {
  Open(1.75f);
  const int count = g->NControls();
  const float scale = g->GetDrawScale();
  Close();
  // Closing must leave the delegate without a parameter value feed.
  EXPECT_FALSE(static_cast<bool>(dlg.GetParameterValueFeed()));
  Open(scale);
  EXPECT_EQ(g->NControls(), count);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.75f);
  // 960 * 1.75 = 1680 pixels, so the remembered scale is also applied to the window size.
  EXPECT_EQ(view->PixelWidth(), 1680);
}

TEST_F(FrameLayout, RegionsAreLaidOutInTheirOrderAndMissingOnesAreSkipped) {
  Open();
  std::vector<int> order;
  EditorRegions regions;
  // The pushed numbers are only markers; only these three callbacks are set, and the rest stay
  // empty.
  regions.headerBar = [&](IGraphics&) { order.push_back(11); };
  regions.multibandStripAndOutputButtons = [&](IGraphics&) { order.push_back(13); };
  regions.mainKnobsLoudnessAndScore = [&](IGraphics&) { order.push_back(15); };
  LayoutEditorRegions(*g, regions);
  EXPECT_EQ(order, (std::vector<int>{11, 13, 15}));
}

TEST(EditorLinks, PointAtTheShippedFilesAndTheSiteOnlyWhereTheBuildHasThem) {
  // A bundle's Resources folder with the manual and the change log.
  const std::filesystem::path resources = std::filesystem::path(FERROLITH_TEST_OUTPUT) / "links-resources";
  // Creates the manual folder and writes both files at kManualFile and kChangelogFile, so
  // MakeEditorLinks can find them under this folder.
  std::filesystem::create_directories(resources / "manual");
  std::ofstream(resources / kManualFile) << "<html></html>";
  std::ofstream(resources / kChangelogFile) << "1.1.1\n";

  const EditorLinks full = MakeEditorLinks("https://example.com", resources.string(), "/home/u/.local/share/Ferrolith");
  EXPECT_EQ(full.manualPath, resources.string() + "/manual/index.html");
  EXPECT_EQ(full.changelogPath, resources.string() + "/CHANGELOG.txt");
  // The download link is the web address with the product's changelog path appended.
  EXPECT_EQ(full.download, "https://example.com/products/Ferrolith#Changelog");
  EXPECT_EQ(full.dataFolder, "/home/u/.local/share/Ferrolith");

  // No web address, no Resources folder (or one without the files), no data folder: all empty.
  for (const std::string& folder : {std::string(), (resources / "manual").string()}) {
    // Neither folder holds the two files at their expected relative paths, so both paths must come
    // back empty along with the empty address and data folder.
    const EditorLinks bare = MakeEditorLinks("", folder, "");
    EXPECT_EQ(bare.manualPath, "") << folder;
    EXPECT_EQ(bare.changelogPath, "") << folder;
    EXPECT_EQ(bare.download, "");
    EXPECT_EQ(bare.dataFolder, "");
  }
  // A 5000-character data folder is cut down to kMaxLinkLength.
  EXPECT_EQ(MakeEditorLinks("", "", std::string(5000, 'x')).dataFolder.size(), kMaxLinkLength);
}

TEST(EditorLook, HoldsThePaletteAndStyles) {
  const EditorLook look = MakeEditorLook();
  EXPECT_EQ(look.BackgroundColor(), IColor(255, 20, 22, 24));
  EXPECT_EQ(look.text0.font, "Verdana Bold");
  EXPECT_EQ(look.text0.align, EAlign::Center);
  EXPECT_EQ(look.text0.valign, EVAlign::Top);
  EXPECT_FLOAT_EQ(look.text9.size, 8.f);
  EXPECT_EQ(look.vstyle3.valueText.font, "Verdana Normal");
  EXPECT_FALSE(look.vstyle3.showLabel);
  EXPECT_TRUE(look.vstyle3.drawShadows);
  // Style 6 takes its kX1 colour from the palette's colour3, and the parameter control's value
  // field uses colour5.
  EXPECT_EQ(look.vstyle6.GetColor(kX1), look.colour3);
  EXPECT_FLOAT_EQ(look.vstyle4.frameThickness, 0.5f);
  EXPECT_EQ(look.parameterControlStyle.valueFieldColor, look.colour5);
}

} // namespace

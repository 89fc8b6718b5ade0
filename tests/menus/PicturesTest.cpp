// Every picture the editor names: present among the resources, a parsable SVG, and in the
// proportions of the rectangle it is drawn in (pictures are drawn from the rectangle's top-left
// corner, so another proportion would leave a strip empty). Also draws a sheet of them all.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "EditorSession.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IGraphics.h"
#include "SVGDocument.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace {

using namespace iplug::igraphics;
namespace fs = std::filesystem;

// A picture's file name without ".svg", and the rectangle it is drawn in.
struct Picture {
  const char* name;
  float width, height; // the rectangle the editor draws it in, in points
};

// Pairs share their rectangle; square buttons of different sizes only need to be square.
const std::vector<Picture> kPictures = {
    {"resize_off", 16, 16},
    {"resize_on", 16, 16},
    {"filemenu_off", 24, 24},
    {"filemenu_on", 24, 24},
    {"plugin_logo", 128, 29},
    {"company_logo", 130, 24},
    {"button_prev_off", 24, 24},
    {"button_prev_on", 24, 24},
    {"button_next_off", 24, 24},
    {"button_next_on", 24, 24},
    {"downloadicon_off", 24, 24},
    {"downloadicon_on", 24, 24},
    {"ab_off", 34, 25},
    {"ab_on", 34, 25},
    {"abcopy1_off", 34, 25},
    {"abcopy1_on", 34, 25},
    {"abcopy2_off", 34, 25},
    {"abcopy2_on", 34, 25},
    // Fitted to its picture: 100 points wide when wider than tall, within the 25-point bar.
    {"button_multiband_off", 100, 25},
    {"button_multiband_on", 100, 25},
    {"button_pause_off", 25.546f, 25.547f},
    {"button_pause_on", 25.546f, 25.547f},
    {"button_peak_off", 25, 25},
    {"button_peak_on", 25, 25},
    {"button_spectrum_off", 25, 25},
    {"button_spectrum_on", 25, 25},
    {"button_response_off", 25, 25},
    {"button_response_on", 25, 25},
    {"button_set_off", 16.842f, 16.842f},
    {"button_set_on", 16.842f, 16.842f},
    {"buttonlink_off", 16.842f, 16.842f},
    {"buttonlink_on", 16.842f, 16.842f},
    {"button_linearphase_off", 21.6f, 21.6f},
    {"button_linearphase_on", 21.6f, 21.6f},
    {"button_multiband2448_off", 21.6f, 21.6f},
    {"button_multiband2448_on", 21.6f, 21.6f},
    {"buttonpower_off", 14.752f, 14.752f},
    {"buttonpower_on", 14.752f, 14.752f},
    {"button_solo_off", 14.751f, 14.752f},
    {"button_solo_on", 14.751f, 14.752f},
    {"button_mute_off", 14.752f, 14.752f},
    {"button_mute_on", 14.752f, 14.752f},
    {"button_band1_off", 33.753f, 17.92f},
    {"button_band1_on", 33.753f, 17.92f},
    {"button_band2_off", 33.752f, 17.92f},
    {"button_band2_on", 33.752f, 17.92f},
    {"button_band3_off", 33.753f, 17.92f},
    {"button_band3_on", 33.753f, 17.92f},
    {"button_monitor_off", 17.647f, 17.647f},
    {"button_monitor_on", 17.647f, 17.647f},
    {"button_delta_off", 17.647f, 17.647f},
    {"button_delta_on", 17.647f, 17.647f},
    {"button_dcblock_off", 17.647f, 17.647f},
    {"button_dcblock_on", 17.647f, 17.647f},
    {"button_finish_off", 17.647f, 17.647f},
    {"button_finish_on", 17.647f, 17.647f},
    {"button_bypass_off", 17.647f, 17.647f},
    {"button_bypass_on", 17.647f, 17.647f},
    {"button_dawsync_off", 17.647f, 17.647f},
    {"button_dawsync_on", 17.647f, 17.647f},
    {"button_reset_off", 17.647f, 17.647f},
    {"button_reset_on", 17.647f, 17.647f},
    {"button_unitygain_off", 17.029f, 17.028f},
    {"button_unitygain_on", 17.029f, 17.028f},
    {"button_dual_off", 17.028f, 17.028f},
    {"button_dual_on", 17.028f, 17.028f},
    {"button_score_off", 40, 20},
    {"button_score_on", 40, 20},
    // Drawn into squares: the knob body and the fader handle.
    {"knob", 1, 1},
    {"faderhandle", 32, 32},
};

// The count of 70 catches an entry dropped from the table. Each file is parsed at 72 dpi, which
// reports its width and height. The ratio must match the rectangle's within 0.5 % of it: for
// plugin_logo, 128 / 29 ≈ 4.414, so about ±0.022 is allowed.
TEST(Pictures, EveryNamedPictureParsesInItsRectanglesProportions) {
  ASSERT_EQ(kPictures.size(), 70u);
  for (const Picture& p : kPictures) {
    const std::string path = std::string(FERROLITH_SOURCE_RESOURCES) + "/" + p.name + ".svg";
    float w = 0.f, h = 0.f;
    const auto doc = SVGDocument::Load(path, 72.f, w, h);
    ASSERT_NE(doc, nullptr) << p.name;
    ASSERT_GT(h, 0.f) << p.name;
    EXPECT_NEAR(w / h, p.width / p.height, 0.005 * p.width / p.height) << p.name;
  }
}

// The other direction: every .svg file in the resources folder must appear in the table; files of
// other types are ignored.
TEST(Pictures, TheResourcesHoldNoPictureTheEditorDoesNotName) {
  std::set<std::string> named;
  for (const Picture& p : kPictures) named.insert(std::string(p.name) + ".svg");
  for (const auto& entry : fs::directory_iterator(FERROLITH_SOURCE_RESOURCES))
    if (entry.path().extension() == ".svg") {
      EXPECT_TRUE(named.count(entry.path().filename().string())) << entry.path();
    }
}

// Draws every picture at four times its size on the editor's background.
class PictureSheet : public IControl {
public:
  // The sheet is a fixed 960 × 720 canvas, filled with the editor's dark background before the
  // pictures are drawn.
  explicit PictureSheet(std::vector<ISVG> pictures) : IControl(IRECT(0, 0, 960, 720)), mPictures(std::move(pictures)) {}
  void Draw(IGraphics& g) override {
    g.FillRect(IColor(255, 42, 44, 46), GetRECT());
    float x = 8.f, y = 8.f, rowHeight = 0.f;
    for (size_t i = 0; i < mPictures.size(); ++i) {
      // The sheet reads kPictures by the same index, so the pictures must be passed in table
      // order. Rectangles wider than 60 points are scaled by 1.5 and the unit knob square by 48;
      // all others are doubled. For example, plugin_logo becomes 192 × 43.5, the knob 48 × 48 and
      // a 24-point button 48 × 48.
      const float scale = kPictures[i].width > 60.f ? 1.5f : kPictures[i].width < 2.f ? 48.f : 2.f;
      const float w = kPictures[i].width * scale, h = kPictures[i].height * scale;
      // A picture that would reach past x = 952, the 8-point margin of the 960-wide sheet, starts
      // a new row, which moves down by the tallest picture of the last row plus 8.
      if (x + w > 952.f) {
        x = 8.f;
        y += rowHeight + 8.f;
        rowHeight = 0.f;
      }
      g.DrawSVG(mPictures[i], IRECT(x, y, x + w, y + h));
      x += w + 8.f;
      rowHeight = std::max(rowHeight, h);
    }
  }

private:
  std::vector<ISVG> mPictures;
};

TEST(Pictures, DrawAsASheet) {
  Ferrolith plug{iplug::InstanceInfo{}, MakeFerrolithEditor};
  ferrolith_test::EditorSession editor{plug};
  editor.Open();
  IGraphics& g = editor.Graphics();
  // The resource path points at the source resources, so LoadSVG finds each picture by its file
  // name alone.
  g.SetResourcePath(FERROLITH_SOURCE_RESOURCES);
  std::vector<ISVG> pictures;
  for (const Picture& p : kPictures) {
    pictures.push_back(g.LoadSVG((std::string(p.name) + ".svg").c_str()));
    EXPECT_TRUE(pictures.back().IsValid()) << p.name;
  }
  g.AttachControl(new PictureSheet(std::move(pictures)));
  editor.View().RenderAll();
  // Only the loading and the writing are checked; the sheet itself is for viewing.
  EXPECT_TRUE(editor.View().WritePNG(FERROLITH_TEST_OUTPUT "/pictures.png"));
}

} // namespace

/*
 * Checks the picture cache over the fixture's resource folder. A name given with or without .svg
 * loads once and then returns the same document. A missing or unparsable file gives an empty
 * picture and is listed once in Failures. A picture control given an empty picture draws nothing.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ControlsHarness.h"
#include "ISVGControlOrv.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace controlstest {

using PictureCacheTest = ControlsFixture;

TEST_F(PictureCacheTest, LoadsByNameOnFirstUseAndSharesThePicture) {
  const ISVG first = pictures->Get("red");
  EXPECT_TRUE(first.IsValid());
  EXPECT_FLOAT_EQ(first.width, 20.f);
  // With or without the extension, asked again: the same document.
  EXPECT_EQ(pictures->Get("red.svg").doc, first.doc);
  EXPECT_EQ(pictures->Get("red").doc, first.doc);
  EXPECT_TRUE(pictures->Get("resize_on").IsValid());
  EXPECT_TRUE(pictures->Failures().empty());
}

TEST_F(PictureCacheTest, AMissingOrBrokenPictureIsEmptyReportedOnceAndDrawsNothing) {
  std::ofstream(resources + "/broken.svg") << "<svg this is not";
  // 'absent' and 'absent.svg' count as a single failure, listed under the .svg name.
  EXPECT_FALSE(pictures->Get("absent").IsValid());
  EXPECT_FALSE(pictures->Get("absent.svg").IsValid());
  EXPECT_FALSE(pictures->Get("broken").IsValid());
  EXPECT_EQ(pictures->Failures(), (std::vector<std::string>{"absent.svg", "broken.svg"}));

  g->AttachBackgroundPanel(COLOR_BLACK);
  Attach(new ISVGControlOrv(IRECT(10, 10, 50, 50), pictures->Get("absent")));
  view->RenderAll();
  EXPECT_EQ(At(30, 30), COLOR_BLACK);
}

} // namespace controlstest

// The loudness and score views' texts fit their columns at the GUI scales: the widest text each
// readout can show, and every fixed title, row name and unit, measured with the editor's own font
// and placed as the control aligns it, keeps its glyphs inside the text control's rectangle, so no
// text runs into its neighbour's column. Blanks around a text only set gaps: a right-aligned
// head's leading blanks may lie over the column before it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTag.h"
#include "IBasicControls.h"
#include "IGraphics.h"
#include "ReadoutText.h"
#include "RegionsEditor.h"

using namespace ferrolith;

namespace {

using iplug::igraphics::IControl;
using iplug::igraphics::IRECT;
using iplug::igraphics::ITextControl;

// The widest texts of each kind of readout. The font's digits share one width, so "-144.0"
// stands for every level and difference down to -999.9; levels and gains stay below +100 dB.
const std::vector<std::string> kLevelTexts = {"-144.0", "-140.0", "+99.9", "+0.0", kReadoutPlaceholder};
const std::vector<std::string> kDeltaTexts = {"-144.0", "+99.9", "+0.0", kReadoutPlaceholder};
// Clip scores in per mille summed over three bands, saturation scores in percent.
const std::vector<std::string> kClipScoreTexts = {"3000.0 ", "1000.0 ", "999.9 ", kReadoutPlaceholder};
const std::vector<std::string> kSatScoreTexts = {"300.0 ", "100.0 ", kReadoutPlaceholder};

struct ReadoutColumn {
  int tag;
  const std::vector<std::string>* texts;
};

const ReadoutColumn kColumns[] = {
    {kCtrlTagLoudInIL, &kLevelTexts},       {kCtrlTagLoudInML, &kLevelTexts},
    {kCtrlTagLoudInPK, &kLevelTexts},       {kCtrlTagLoudOutIL, &kLevelTexts},
    {kCtrlTagLoudOutML, &kLevelTexts},      {kCtrlTagLoudOutPK, &kLevelTexts},
    {kCtrlTagLoudDeltaIL, &kDeltaTexts},    {kCtrlTagLoudDeltaML, &kDeltaTexts},
    {kCtrlTagLoudDeltaPK, &kDeltaTexts},    {kCtrlTagClipScoreI, &kClipScoreTexts},
    {kCtrlTagClipScoreM, &kClipScoreTexts}, {kCtrlTagClipScoreM2, &kClipScoreTexts},
    {kCtrlTagSatScoreI, &kSatScoreTexts},   {kCtrlTagSatScoreM, &kSatScoreTexts},
    {kCtrlTagSatScoreM2, &kSatScoreTexts},
};

// Neighbouring readouts are both right-aligned: this much room before a value keeps it apart
// from the value on its left.
constexpr float kValueGap = 2.f;

// Where the glyphs of `text` land in `control`, as the control draws it (without the blanks
// around them).
IRECT Placed(const iplug::igraphics::IGraphics& g, const ITextControl& control, const std::string& text) {
  IRECT placed = control.GetRECT();
  g.MeasureText(control.GetText(), text.c_str(), placed);
  const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
  IRECT unused;
  placed.L += g.MeasureText(control.GetText(), text.substr(0, first).c_str(), unused);
  placed.R -= g.MeasureText(control.GetText(), text.substr(last + 1).c_str(), unused);
  return placed;
}

::testing::AssertionResult FitsAcross(const IRECT& placed, const IRECT& column, const std::string& text,
                                      float gapBefore = 0.f) {
  if (placed.L >= column.L + gapBefore && placed.R <= column.R) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << '"' << text << "\" spans " << placed.L << "-" << placed.R << ", its column "
                                       << column.L << "-" << column.R;
}

class ReadoutColumns : public ::testing::TestWithParam<double> {};

TEST_P(ReadoutColumns, TheWidestValueOfEachReadoutFitsItsColumn) {
  ferrolith_test::RegionsEditor editor(GetParam());
  const auto& g = editor.Session().Graphics();
  for (const ReadoutColumn& column : kColumns) {
    const auto* control = dynamic_cast<const ITextControl*>(g.FindControlByTag(column.tag));
    ASSERT_NE(control, nullptr) << "tag " << column.tag;
    for (const std::string& text : *column.texts)
      EXPECT_TRUE(FitsAcross(Placed(g, *control, text), control->GetRECT(), text, kValueGap)) << "tag " << column.tag;
  }
}

TEST_P(ReadoutColumns, EveryTitleRowNameAndUnitOfTheViewsFitsItsCell) {
  ferrolith_test::RegionsEditor editor(GetParam());
  const auto& g = editor.Session().Graphics();
  constexpr int kMainKnobsAndViews = 4;
  int fixedTexts = 0;
  for (IControl* c : editor.RegionControls(kMainKnobsAndViews)) {
    const auto* text = dynamic_cast<const ITextControl*>(c);
    if (!text || text->GetTag() >= 0) continue;
    ++fixedTexts;
    EXPECT_TRUE(FitsAcross(Placed(g, *text, text->GetStr()), text->GetRECT(), text->GetStr()));
  }
  EXPECT_EQ(fixedTexts, 20) << "the loudness and score views' own texts";
}

TEST_P(ReadoutColumns, TheLoudnessColumnHeadsStandClearOfOneAnother) {
  ferrolith_test::RegionsEditor editor(GetParam());
  const auto& g = editor.Session().Graphics();
  constexpr int kMainKnobsAndViews = 4;
  std::vector<IRECT> heads;
  for (IControl* c : editor.RegionControls(kMainKnobsAndViews)) {
    const auto* text = dynamic_cast<const ITextControl*>(c);
    if (!text) continue;
    const std::string str = text->GetStr();
    if (str == "  IN" || str == "  OUT" || str == "  DELTA") heads.push_back(Placed(g, *text, str));
  }
  ASSERT_EQ(heads.size(), 3u);
  // Wider apart than the readouts below them (two points), so that they read as three words.
  for (size_t i = 1; i < heads.size(); ++i) EXPECT_GE(heads[i].L - heads[i - 1].R, 4.f) << "head " << i;
}

INSTANTIATE_TEST_SUITE_P(Scales, ReadoutColumns, ::testing::Values(1.0, 1.25, 2.0, 3.0));

} // namespace

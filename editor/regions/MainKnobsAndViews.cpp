// The last controls of the editor: the main output and final ceiling knobs of the multiband
// mode, and the information column with its loudness and score views, which share the column
// and are switched by a small button over their title row.

#include "ControlGroups.h"
#include "ControlTag.h"
#include "ParamIds.h"
#include "Regions.h"

namespace ferrolith::editor {

namespace {

constexpr float kColumnTop = 529.333f, kRowHeight = 27.444f;
constexpr float kTitleLeft = 762.f, kTitleRight = 865.2f;

constexpr float RowTop(int row) { return kColumnTop + kRowHeight * static_cast<float>(row); }
constexpr IRECT Cell(float left, float right, int row) { return {left, RowTop(row), right, RowTop(row + 1)}; }

enum class Text { Title, Column, CentredColumn, Row, Value, Unit };

// One text of an information view; a readout carries the tag the idle update writes through.
struct InfoText {
  float left, right;
  int row;
  const char* text;
  Text style;
  int tag = -1;
};

// The loudness view's column edges: three equal value columns, each holding its widest value
// ("-144.0") with a gap to the next, and the unit column reaching the region's right edge so
// that " dBFS" fits.
constexpr float kL0 = 762.f, kL1 = 787.8f, kL4 = 914.f, kL5 = 940.f;
constexpr float kL2 = kL1 + (kL4 - kL1) / 3.f, kL3 = kL1 + 2.f * (kL4 - kL1) / 3.f;

// A column head narrower than its readouts is centred over the room they take at the right of
// their column (the widest, "-144.0", is 38 points wide), the two blanks before it (about 8
// points) left of that room: right-aligned like "DELTA", which fills nearly all of its column,
// "OUT" would end almost touching it.
constexpr float kValueWidth = 38.f, kHeadBlanks = 8.f;

constexpr InfoText kLoudnessView[] = {
    {kTitleLeft, kTitleRight, 0, "Loudness", Text::Title},
    {kL2 - kValueWidth - kHeadBlanks, kL2, 1, "  IN", Text::CentredColumn},
    {kL3 - kValueWidth - kHeadBlanks, kL3, 1, "  OUT", Text::CentredColumn},
    {kL3, kL4, 1, "  DELTA", Text::Column},
    {kL0, kL1, 2, "  IL", Text::Row},
    {kL1, kL2, 2, "-144.0", Text::Value, kCtrlTagLoudInIL},
    {kL2, kL3, 2, "-144.0", Text::Value, kCtrlTagLoudOutIL},
    {kL3, kL4, 2, "-144.0", Text::Value, kCtrlTagLoudDeltaIL},
    {kL4, kL5, 2, " LUFS", Text::Unit},
    {kL0, kL1, 3, "  ML", Text::Row},
    {kL1, kL2, 3, "-144.0", Text::Value, kCtrlTagLoudInML},
    {kL2, kL3, 3, "-144.0", Text::Value, kCtrlTagLoudOutML},
    {kL3, kL4, 3, "-144.0", Text::Value, kCtrlTagLoudDeltaML},
    {kL4, kL5, 3, " LUFS", Text::Unit},
    {kL0, kL1, 5, "  PK", Text::Row},
    {kL1, kL2, 5, "-144.0", Text::Value, kCtrlTagLoudInPK},
    {kL2, kL3, 5, "-144.0", Text::Value, kCtrlTagLoudOutPK},
    {kL3, kL4, 5, "-144.0", Text::Value, kCtrlTagLoudDeltaPK},
    {kL4, kL5, 5, " dBFS", Text::Unit},
};

// The score view's column edges.
constexpr float kS0 = 762.f, kS1 = 796.4f, kS2 = 856.6f, kS3 = 916.8f, kS4 = 934.f;

constexpr InfoText kScoreView[] = {
    {kTitleLeft, kTitleRight, 0, "Clip Score", Text::Title},
    {kS0, kS1, 1, "  I-C", Text::Row},
    {kS2, kS3, 1, "999.9", Text::Value, kCtrlTagClipScoreI},
    {kS3, kS4, 1, " \xE2\x80\xB0", Text::Unit},
    {kS0, kS1, 2, "  M-C", Text::Row},
    {kS1, kS2, 2, "999.9", Text::Value, kCtrlTagClipScoreM},
    {kS2, kS3, 2, "999.9", Text::Value, kCtrlTagClipScoreM2},
    {kS3, kS4, 2, " \xE2\x80\xB0", Text::Unit},
    {kTitleLeft, kTitleRight, 3, "Sat Score", Text::Title},
    {kS0, kS1, 4, "  I-S", Text::Row},
    {kS2, kS3, 4, "99.0", Text::Value, kCtrlTagSatScoreI},
    {kS3, kS4, 4, " %", Text::Unit},
    {kS0, kS1, 5, "  M-S", Text::Row},
    {kS1, kS2, 5, "99.0", Text::Value, kCtrlTagSatScoreM},
    {kS2, kS3, 5, "99.0", Text::Value, kCtrlTagSatScoreM2},
    {kS3, kS4, 5, " %", Text::Unit},
};

// The column heads, row names and readouts share a size at which the widest texts of the
// bold face fit their columns: "-144.0" and "DELTA" in a loudness column, "  ML" and "  M-C"
// in the row names' column.
constexpr float kInfoTextSize = 11.f;

IText Sized(IText text, float size) {
  text.size = size;
  return text;
}

IText StyleOf(const EditorLook& look, Text style) {
  switch (style) {
    case Text::Title: return look.text5;
    case Text::Column: return Sized(look.text7, kInfoTextSize);
    case Text::CentredColumn: {
      IText head = Sized(look.text7, kInfoTextSize);
      head.align = EAlign::Center;
      return head;
    }
    case Text::Row: return Sized(look.text6, kInfoTextSize);
    case Text::Value: return Sized(look.text8, kInfoTextSize);
    case Text::Unit: return look.text9;
  }
  return look.text0;
}

void LayoutView(RegionContext& ctx, std::span<const InfoText> texts, const char* group) {
  for (const InfoText& t : texts)
    AttachLabel(ctx.graphics, Cell(t.left, t.right, t.row), t.text, StyleOf(ctx.look, t.style), group, t.tag);
}

constexpr ControlRow kMainKnobs[] = {
    {ControlKind::Knob, IRECT(644.24f, 535.333f, 720.56f, 617.2f), kMBOutputVolume_dB, kGroupMBFinalVol,
     "Main output volume", "knob", nullptr, "MAIN", 0.f},
    // The ceiling's arc runs down from the end angle.
    {ControlKind::Knob, IRECT(644.24f, 620.667f, 720.56f, 702.533f), kMBCeil_dBFS, kGroupMBFinalCeil, "Main final ceil",
     "knob", nullptr, "CEIL", 135.f},
};

} // namespace

void LayoutMainKnobsAndViews(RegionContext& ctx) {
  AttachRows(ctx, kMainKnobs);
  LayoutView(ctx, kLoudnessView, kGroupLoudnessView);
  LayoutView(ctx, kScoreView, kGroupScoreView);
  AttachRow(ctx, {ControlKind::Switch, IRECT(899.2f, 529.333f, 939.2f, 549.333f), kInfoView_mode, kGroupNone,
                  "Switch loudness and clip/sat info view", "button_score_off", "button_score_on"});
}

} // namespace ferrolith::editor

// The upper two thirds: the input and output meters at the edges, the ceiling sliders of the
// four clip stages next to the input meter, and the display area with its five views sharing
// one rectangle (peak history, spectrum, one clip-response display per stage) and the buttons
// that switch and steer them.

#include <initializer_list>

#include "ControlGroups.h"
#include "ControlTag.h"
#include "DisplayKinds.h"
#include "IBRadioButtonsControlN.h"
#include "IVPanelControlOrv.h"
#include "ParamIds.h"
#include "Regions.h"

namespace ferrolith::editor {

namespace {

// The peak, spectrum and four clip-response views are all attached with this rectangle and overlap
// exactly, each in its own group.
constexpr IRECT kViewRect{300, 85.6f, 844, 461.067f};
// All view titles share this strip, which is 4 points wider than the views on each side.
constexpr IRECT kTitleRect{296, 60, 848, 81.333f};
constexpr float kMeterBarInset = 16.f;

// One meter column: left and right hold the "L" and "R" labels, which lie inside the meter's own
// rectangle at its top, from 60 to 81.333.
struct Meter {
  IRECT left, right, meter;
  int tag;
  const char* group;
  const char* tooltip;
};

// Input comes first, then output. Every x of the output entry is the input's plus 828, for example
// 29.2 + 828 = 857.2.
constexpr Meter kMeters[] = {
    {{43.92f, 60, 51.28f, 81.333f},
     {80.72f, 60, 88.08f, 81.333f},
     {29.2f, 60, 102.8f, 486.667f},
     kCtrlTagMeterIn,
     kGroupMeterIn,
     "Input meter"},
    {{871.92f, 60, 879.28f, 81.333f},
     {908.72f, 60, 916.08f, 81.333f},
     {857.2f, 60, 930.8f, 486.667f},
     kCtrlTagMeterOut,
     kGroupMeterOut,
     "Output meter"},
};

// Indexed by stage, giving each clip-response display and its title their own group.
constexpr const char* kClipDisplayGroups[] = {kGroupBigSatClipDisplay0, kGroupBigSatClipDisplay1,
                                              kGroupBigSatClipDisplay2, kGroupBigSatClipDisplay3};

// The gestures the display answers to (its mouse handling): a click selects a band, Shift + click
// switches it on or off, a drag moves a handle, a double click resets it.
constexpr const char* kSpectrumTooltip = "Spectrum display.\n"
                                         "In multiband mode click on band level selects band controls.\n"
                                         "Click and drag to change crossover frequency or band level.\n"
                                         "Double click sets to default values.\n"
                                         "Shift + click on band level switches band on/off.";

// The groups of each stage's ceiling columns.
constexpr const char* kMonoclip[] = {kGroupClip0Monoclip, kGroupClip1Monoclip, kGroupClip2Monoclip,
                                     kGroupClip3Monoclip};
// The positive ceiling column and the link switch share these groups; the negative column has its
// own.
constexpr const char* kDualclip[] = {kGroupClip0Dualclip, kGroupClip1Dualclip, kGroupClip2Dualclip,
                                     kGroupClip3Dualclip};
constexpr const char* kDualclipceil[] = {kGroupClip0Dualclipceil, kGroupClip1Dualclipceil, kGroupClip2Dualclipceil,
                                         kGroupClip3Dualclipceil};

// A titled ceiling column: the heading and the slider share the column's rectangle.
struct CeilingColumn {
  IRECT rect;
  const char* title;
  int offset; // within the stage's parameters
  const char* const* groups;
  const char* tooltip;
};

// The single and positive ceilings drive the same per-stage parameter from different places: 158
// to 250 alone, or 112 to 204 beside the negative column at 204 to 296.
constexpr CeilingColumn kSingleCeiling{{158, 60, 250, 486.667f}, "CEIL", kClipCeilingPOffset, kMonoclip, "Ceiling"};
constexpr CeilingColumn kPositiveCeiling{
    {112, 60, 204, 486.667f}, "CEIL P", kClipCeilingPOffset, kDualclip, "Ceiling positive"};
// The negative offset is derived from stage 0: its parameter id minus the stage base, passed with
// each stage to ClipParamIdx like the other offsets.
constexpr CeilingColumn kNegativeCeiling{
    {204, 60, 296, 486.667f}, "CEIL N", kClip0CeilingN_dBFS - kClipStageBase, kDualclipceil, "Ceiling negative"};

void LayoutMeters(RegionContext& ctx) {
  for (const Meter& m : kMeters) {
    AttachLabel(ctx.graphics, m.left, "L", ctx.look.text0, m.group);
    AttachLabel(ctx.graphics, m.right, "R", ctx.look.text0, m.group);
    // Both meters take kPeakDisplayScale_mode, the parameter behind the peak view's SCALE menu,
    // and the shared reset-measurement action.
    Attach(ctx.graphics,
           new LevelMeter(m.meter, kPeakDisplayScale_mode, ctx.actions.resetMeasurement, "  ", ctx.look.vstyle4,
                          kMeterBarInset, false),
           m.tag, m.group, m.tooltip);
  }
}

// The style arrives by value, so the look's own style keeps its frame thickness.
IVStyle WithFrameThickness(IVStyle style, float thickness) {
  style.frameThickness = thickness;
  return style;
}

void LayoutPeakView(RegionContext& ctx) {
  IGraphics& g = ctx.graphics;
  AttachLabel(g, kTitleRect, "PEAK", ctx.look.text10, kGroupPeakDisplay);
  Attach(g, new PeakHistoryView(kViewRect, "Scope", WithFrameThickness(ctx.look.vstyle5, 1.f), false, false),
         kCtrlTagPeakDisplay, kGroupPeakDisplay, "Peak display");
  // These three controls lie inside kViewRect near its bottom edge and are attached after the view
  // they overlap.
  const ControlRow rows[] = {
      {ControlKind::Switch, IRECT(450.427f, 429.52f, 475.973f, 455.067f), kPeakDisplayPause_mode, kGroupPeakDisplay,
       "Display pause", "button_pause_off", "button_pause_on"},
      {ControlKind::Menu, IRECT(501.28f, 419.765f, 588.32f, 457.312f), kPeakDisplaySpeed_mode, kGroupPeakDisplay,
       "Display speed", nullptr, nullptr, "SPEED"},
      {ControlKind::Menu, IRECT(610.08f, 419.765f, 697.12f, 457.312f), kPeakDisplayScale_mode, kGroupPeakDisplay,
       "Display scale", nullptr, nullptr, "SCALE"},
  };
  AttachRows(ctx, rows);
}

void LayoutSpectrumView(RegionContext& ctx) {
  IGraphics& g = ctx.graphics;
  AttachLabel(g, kTitleRect, "SPECTRUM", ctx.look.text10, kGroupSpectrumDisplay);
  // The slots the spectrum reads: the band layout, crossovers and each band's level and switches.
  const std::initializer_list<int> links = {-1,
                                            -1,
                                            -1,
                                            -1,
                                            -1,
                                            kEnableMultiBand,
                                            kActiveBand,
                                            kMB0CrossOverFreq,
                                            kMB1CrossOverFreq,
                                            kClip1OutputVolume_dB,
                                            kClip2OutputVolume_dB,
                                            kClip3OutputVolume_dB,
                                            kClip1Active,
                                            kClip2Active,
                                            kClip3Active,
                                            kClip1Solo,
                                            kClip2Solo,
                                            kClip3Solo,
                                            kClip1Mute,
                                            kClip2Mute,
                                            kClip3Mute};
  // The link list is positional, with 21 slots: five -1 entries, the multiband switch, the active
  // band and two crossovers. Then come the level, active, solo and mute parameters of bands 1 to
  // 3, in that order.
  Attach(g,
         new SpectrumView(kViewRect, links, "IVSpectrumExtControlOrv", WithFrameThickness(ctx.look.vstyle6, 1.f),
                          ctx.plugIn.sampleRate, true, false),
         kCtrlTagSpectrum, kGroupSpectrumDisplay, kSpectrumTooltip);
}

// A stage's display reads its 18 curve parameters, from the clip mode on.
ClipResponseView* MakeClipDisplay(const RegionContext& ctx, int stage) {
  // The display reads ids p to p + 17: a stage whose clip mode is id 100 reads 100 to 117.
  const int p = ClipParamIdx(stage, kClipModeOffset);
  return new ClipResponseView(kViewRect,
                              {p, p + 1, p + 2, p + 3, p + 4, p + 5, p + 6, p + 7, p + 8, p + 9, p + 10, p + 11, p + 12,
                               p + 13, p + 14, p + 15, p + 16, p + 17},
                              " ", ctx.look.vstyle3, 3.f, ctx.plugIn.clipCurve);
}

void LayoutClipResponseViews(RegionContext& ctx) {
  // All four titles are attached before any display; each title and display pair shares its
  // stage's group.
  for (int stage = 0; stage < kNumClipStages; ++stage)
    AttachLabel(ctx.graphics, kTitleRect, "CLIP RESPONSE", ctx.look.text10, kClipDisplayGroups[stage]);
  // Tags run from kCtrlTagClipDisplay0 plus 0 to plus 3, so code that finds a stage's display by
  // tag must add the stage the same way.
  for (int stage = 0; stage < kNumClipStages; ++stage)
    Attach(ctx.graphics, MakeClipDisplay(ctx, stage), kCtrlTagClipDisplay0 + stage, kClipDisplayGroups[stage],
           "Clip response display.");
}

void LayoutViewButtons(RegionContext& ctx) {
  PictureCache& p = ctx.pictures;
  // Three 25-point buttons, 30 points apart, drive kBigView_mode. They cover the left end of
  // kTitleRect and are attached after the titles.
  Attach(ctx.graphics,
         new IBRadioButtonsControlN<3>(
             kBigView_mode,
             {IRECT(298.5f, 60, 323.5f, 85), IRECT(328.5f, 60, 353.5f, 85), IRECT(358.5f, 60, 383.5f, 85)},
             {p.Get("button_peak_off"), p.Get("button_spectrum_off"), p.Get("button_response_off")},
             {p.Get("button_peak_on"), p.Get("button_spectrum_on"), p.Get("button_response_on")},
             IRECT(296, 60, 386, 85)),
         -1, kGroupNone, "Switch peak/spectrum/clip response view");
}

// The heading and slider of one ceiling column, for each stage in turn.
void LayoutCeilingColumn(RegionContext& ctx, const CeilingColumn& column) {
  // The four stages' headings and sliders share the column's rectangle and differ in group and in
  // parameter, with the stage offset applied by ClipParamIdx.
  for (int stage = 0; stage < kNumClipStages; ++stage) {
    AttachLabel(ctx.graphics, column.rect, column.title, ctx.look.text0, column.groups[stage]);
    AttachRow(ctx, {ControlKind::Slider, column.rect, ClipParamIdx(stage, column.offset), column.groups[stage],
                    column.tooltip, "faderhandle", nullptr, " "});
  }
}

void LayoutCeilings(RegionContext& ctx) {
  LayoutCeilingColumn(ctx, kSingleCeiling);
  // The set button sits at the top right of the single column (158 to 250), in its group, and is
  // attached after it. It fires the stage's matchOutputToCeil action.
  for (int stage = 0; stage < kNumClipStages; ++stage)
    AttachRow(ctx, {ControlKind::ClickButton, IRECT(227.779f, 58.316f, 244.621f, 75.158f),
                    ctx.actions.matchOutputToCeil[stage], kMonoclip[stage], "Set output volume to minus the ceiling",
                    "button_set_off", "button_set_on"});
  LayoutCeilingColumn(ctx, kPositiveCeiling);
  LayoutCeilingColumn(ctx, kNegativeCeiling);
  // The link switch, 195.579 to 212.421, straddles the boundary between the P and N columns at 204
  // and uses the positive column's groups. It is attached after both columns.
  for (int stage = 0; stage < kNumClipStages; ++stage)
    AttachRow(ctx, {ControlKind::Switch, IRECT(195.579f, 58.316f, 212.421f, 75.158f),
                    ClipParamIdx(stage, kClipLinkCeilOffset), kDualclip[stage], "Link P/N ceiling", "buttonlink_off",
                    "buttonlink_on"});
}

} // namespace

void LayoutMetersDisplayAndCeilings(RegionContext& ctx) {
  LayoutMeters(ctx);
  // A transparent frame 2 points taller than kViewRect at top and bottom, attached before the
  // views so that they lie over it.
  Attach(ctx.graphics,
         new IVPanelControlOrv(IRECT(300, 83.6f, 844, 463.067f), COLOR_TRANSPARENT, true, ctx.look.colour5,
                               ctx.look.panelCornerRadius, ctx.look.panelFrameWidth),
         -1, kGroupNone);
  LayoutPeakView(ctx);
  LayoutSpectrumView(ctx);
  LayoutClipResponseViews(ctx);
  // The view buttons follow all the views they switch, and the ceilings come last.
  LayoutViewButtons(ctx);
  LayoutCeilings(ctx);
}

} // namespace ferrolith::editor

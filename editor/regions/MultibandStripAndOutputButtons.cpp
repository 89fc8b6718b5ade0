// The strip between the upper area and the stage panels: a separator across the editor, the
// multiband controls (shown in multiband mode only) repeating per band at a fixed step, and at
// the right end the output buttons, which stay visible in every mode.

#include <algorithm>

#include "ControlGroups.h"
#include "IBRadioButtonsControlN.h"
#include "IVPanelControlOrv.h"
#include "IVParameterControlOrv.h"
#include "ParamIds.h"
#include "Regions.h"

namespace ferrolith::editor {

namespace {

// Each layer is centred on 508: frames run 495.2 to 520.8, value boxes are inset 3.84 points,
// switches 5.424 and output buttons about 3.98.
constexpr float kStripTop = 495.2f, kStripBottom = 520.8f;
constexpr float kBoxTop = 499.04f, kBoxBottom = 516.96f;
constexpr float kSwitchTop = 500.624f, kSwitchBottom = 515.376f;
constexpr float kOutputTop = 499.176f, kOutputBottom = 516.823f;
// Band n's controls are shifted right by n times this step, so band 2 sits 474.868 points right of
// band 0.
constexpr float kBandStep = 237.434f;
constexpr int kNumBands = 3;
// Indexed by band, so it needs kNumBands entries in band order.
constexpr const char* kSelectedBandGroups[] = {kGroupMultiBand1, kGroupMultiBand2, kGroupMultiBand3};
constexpr double kCrossoverGap = 1.0;

// BandRect(89.838, 187.596, top, bottom, 2) gives left 564.706 and right 662.464; top and bottom
// are unchanged.
IRECT BandRect(float left, float right, float top, float bottom, int band) {
  const float dx = kBandStep * static_cast<float>(band);
  return {left + dx, top, right + dx, bottom};
}

// A band's parameter, of stages 1 to 3.
int BandParam(int band, int offset) { return ClipParamIdx(band + 1, offset); }

void AttachPanel(RegionContext& ctx, const IRECT& rect, const IColor& fill, const IColor& frame, const char* group) {
  Attach(ctx.graphics,
         new IVPanelControlOrv(rect, fill, true, frame, ctx.look.panelCornerRadius, ctx.look.panelFrameWidth), -1,
         group);
}

// Frames are attached before the strip's controls so they draw underneath. Each band's colour3
// frame in its own group comes after its plain colour5 frame on the same rectangle, so it draws
// over it.
void LayoutPanels(RegionContext& ctx) {
  const EditorLook& look = ctx.look;
  Attach(ctx.graphics,
         new IVPanelControlOrv(IRECT(20, 490.933f, 940, 491.787f), look.colour5, false, look.colour5, 0.f, 1.f), -1,
         kGroupNone);
  for (int band = 0; band < kNumBands; ++band)
    AttachPanel(ctx, BandRect(89.838f, 187.596f, kStripTop, kStripBottom, band), COLOR_TRANSPARENT, look.colour5,
                kGroupMultiBand);
  for (int band = 0; band < kNumBands; ++band)
    AttachPanel(ctx, BandRect(89.838f, 187.596f, kStripTop, kStripBottom, band), COLOR_TRANSPARENT, look.colour3,
                kSelectedBandGroups[band]);
  const IColor& bg = look.BackgroundColor();
  // The background is lightened by 25 per channel, clamped at 255, with alpha kept: a red of 240
  // gives 255, and one of 30 gives 55.
  const IColor boxFill(bg.A, std::min(bg.R + 25, 255), std::min(bg.G + 25, 255), std::min(bg.B + 25, 255));
  // The crossover frames fill the 4-point gaps between neighbouring bands' frames and lie 237.435
  // points apart.
  AttachPanel(ctx, IRECT(259.434f, kStripTop, 323.273f, kStripBottom), boxFill, look.colour5, kGroupMultiBand);
  AttachPanel(ctx, IRECT(496.869f, kStripTop, 560.707f, kStripBottom), boxFill, look.colour5, kGroupMultiBand);
  // These frame each band's output-volume box, which sits about 5 points inside them.
  for (int band = 0; band < kNumBands; ++band)
    AttachPanel(ctx, BandRect(191.596f, 255.434f, kStripTop, kStripBottom, band), COLOR_TRANSPARENT, look.colour5,
                kGroupMultiBand);
}

// One radio control bound to kActiveBand; its button rectangles repeat the band-0 one at the band
// step (114.34 + 237.435 = 351.775).
void LayoutBandSelect(RegionContext& ctx) {
  PictureCache& p = ctx.pictures;
  Attach(ctx.graphics,
         new IBRadioButtonsControlN<3>(
             kActiveBand,
             {IRECT(114.34f, kBoxTop, 148.093f, kBoxBottom), IRECT(351.775f, kBoxTop, 385.527f, kBoxBottom),
              IRECT(589.209f, kBoxTop, 622.962f, kBoxBottom)},
             {p.Get("button_band1_off"), p.Get("button_band2_off"), p.Get("button_band3_off")},
             {p.Get("button_band1_on"), p.Get("button_band2_on"), p.Get("button_band3_on")},
             IRECT(20, kStripTop, 766.222f, kStripBottom)),
         -1, kGroupMultiBand, "Band select");
}

// A per-band switch: its left and right edge for band 0, the parameter offset and pictures.
struct BandSwitch {
  float left, right;
  // The stage-0 id minus kClipStageBase, so BandParam can apply it to stages 1 to 3.
  int offset;
  const char* tooltip;
  const char* off;
  const char* on;
};

// Power starts 4 points inside the frame's left edge at 89.838 and mute ends 4 points before
// 187.596; the band-select button sits between power and solo.
constexpr BandSwitch kBandSwitches[] = {
    {93.838f, 108.59f, kClipActiveOffset, "Active", "buttonpower_off", "buttonpower_on"},
    {150.093f, 164.844f, kClip0Solo - kClipStageBase, "Solo", "button_solo_off", "button_solo_on"},
    {168.844f, 183.596f, kClip0Mute - kClipStageBase, "Mute", "button_mute_off", "button_mute_on"},
};

// The two option switches are bound to single parameters, not to a band's stage.
void LayoutBandControls(RegionContext& ctx) {
  const ControlRow options[] = {
      {ControlKind::Switch, IRECT(26.16f, 497.2f, 47.76f, 518.8f), kMBLP_mode, kGroupMultiBand,
       "Multiband linear phase mode", "button_linearphase_off", "button_linearphase_on"},
      {ControlKind::Switch, IRECT(60.079f, 497.2f, 81.679f, 518.8f), kMBFilterSlope_mode, kGroupMultiBand,
       "Multiband filter slope 24/48 dB", "button_multiband2448_off", "button_multiband2448_on"},
  };
  AttachRows(ctx, options);
  // Switch-major order: all power switches are attached, then all solo, then all mute.
  for (const BandSwitch& s : kBandSwitches)
    for (int band = 0; band < kNumBands; ++band)
      AttachRow(ctx, {ControlKind::Switch, BandRect(s.left, s.right, kSwitchTop, kSwitchBottom, band),
                      BandParam(band, s.offset), kGroupMultiBand, s.tooltip, s.off, s.on});
  // Band b's box binds the output-volume offset of stage b + 1.
  for (int band = 0; band < kNumBands; ++band)
    AttachRow(ctx, {ControlKind::ValueBox, BandRect(196.588f, 250.442f, kBoxTop, kBoxBottom, band),
                    BandParam(band, kClipOutputVolumeOffset), kGroupMultiBand, "Output volume"});
}

// -1 marks a side without a neighbour; neighbours are set before the box is attached.
void AttachCrossover(RegionContext& ctx, const IRECT& rect, int param, int lower, int upper) {
  auto* box = new IVParameterControlRangeOrv(rect, param, ctx.look.parameterControlStyle);
  box->SetNeighbours(lower, upper, kCrossoverGap);
  Attach(ctx.graphics, box, -1, kGroupMultiBand, "Crossover frequency");
}

// Delta and finisher have their own groups and the rest have none. Each pair, and DAW sync with
// the reset button, sits 21.647 points apart.
constexpr ControlRow kOutputButtons[] = {
    {ControlKind::Switch, IRECT(758, kOutputTop, 775.647f, kOutputBottom), kMonitor_mode, kGroupNone,
     "Output monitoring: listen to processed channel only", "button_monitor_off", "button_monitor_on"},
    {ControlKind::Switch, IRECT(779.647f, kOutputTop, 797.294f, kOutputBottom), kDelta_mode, kGroupDelta,
     "Delta: listen to output minus input signal", "button_delta_off", "button_delta_on"},
    {ControlKind::Switch, IRECT(812.118f, kOutputTop, 829.765f, kOutputBottom), kDCBlock_mode, kGroupNone, "DC block",
     "button_dcblock_off", "button_dcblock_on"},
    {ControlKind::Switch, IRECT(833.765f, kOutputTop, 851.412f, kOutputBottom), kFinisher_Mode, kGroupFinisher,
     "Final ceil", "button_finish_off", "button_finish_on"},
    {ControlKind::Switch, IRECT(866.235f, kOutputTop, 883.882f, kOutputBottom), kBypass_mode, kGroupNone,
     "Bypasses processing, the input signal is output-volume-compensated", "button_bypass_off", "button_bypass_on"},
    {ControlKind::Switch, IRECT(898.706f, kOutputTop, 916.353f, kOutputBottom), kDAWSync_mode, kGroupNone,
     "Sync measurement to DAW start", "button_dawsync_off", "button_dawsync_on"},
};

} // namespace

// Attachment order is drawing order: frames come first, and the output and reset buttons last.
void LayoutMultibandStripAndOutputButtons(RegionContext& ctx) {
  LayoutPanels(ctx);
  LayoutBandSelect(ctx);
  LayoutBandControls(ctx);
  // Each crossover names the other as its neighbour: the lower one has only an upper neighbour,
  // the upper one only a lower.
  AttachCrossover(ctx, IRECT(264.426f, kBoxTop, 318.281f, kBoxBottom), kMB0CrossOverFreq, -1, kMB1CrossOverFreq);
  AttachCrossover(ctx, IRECT(501.861f, kBoxTop, 555.715f, kBoxBottom), kMB1CrossOverFreq, kMB0CrossOverFreq, -1);
  AttachRows(ctx, kOutputButtons);
  // Bound to ctx.actions.resetMeasurement, which RegionActions defaults to -1.
  AttachRow(ctx,
            {ControlKind::ClickButton, IRECT(920.353f, kOutputTop, 938, kOutputBottom), ctx.actions.resetMeasurement,
             kGroupNone, "Reset measurement", "button_reset_off", "button_reset_on"});
}

} // namespace ferrolith::editor

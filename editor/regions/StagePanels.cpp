// The lower third's stage panels: every clip stage's controls on the same rectangles, each
// stage in its own groups (stage 0 for single band, stages 1 to 3 for the bands), with the
// section titles, column separators and the oversampling menu they share.

#include "ControlGroups.h"
#include "IVPanelControlOrv.h"
#include "ParamIds.h"
#include "Regions.h"

namespace ferrolith::editor {

namespace {

// The groups of one stage, by their role.
struct StageGroups {
  // One group name per role; GroupOf picks the field that matches a Role.
  const char* stage;
  const char* monoclip;
  const char* dualclip;
  const char* dualcliptone;
  const char* dualcliptonen;
};

// Rows are in stage order, and callers of GroupOf must pass a stage within them.
constexpr StageGroups kStageGroups[] = {
    {kGroupClip0, kGroupClip0Monoclip, kGroupClip0Dualclip, kGroupClip0Dualcliptone, kGroupClip0Dualcliptonen},
    {kGroupClip1, kGroupClip1Monoclip, kGroupClip1Dualclip, kGroupClip1Dualcliptone, kGroupClip1Dualcliptonen},
    {kGroupClip2, kGroupClip2Monoclip, kGroupClip2Dualclip, kGroupClip2Dualcliptone, kGroupClip2Dualcliptonen},
    {kGroupClip3, kGroupClip3Monoclip, kGroupClip3Dualclip, kGroupClip3Dualcliptone, kGroupClip3Dualcliptonen},
};

enum class Role { Stage, Monoclip, Dualclip, Dualcliptone, Dualcliptonen };

const char* GroupOf(int stage, Role role) {
  const StageGroups& g = kStageGroups[stage];
  switch (role) {
    case Role::Stage: return g.stage;
    case Role::Monoclip: return g.monoclip;
    case Role::Dualclip: return g.dualclip;
    case Role::Dualcliptone: return g.dualcliptone;
    case Role::Dualcliptonen: return g.dualcliptonen;
  }
  // Reached only for a Role value outside the switch.
  return kGroupNone;
}

// A row attached once per stage: the parameter is an offset into the stage's block; stages 1 to
// 3 (the bands) may have their own caption and rectangle.
struct StageRow {
  ControlKind kind;
  IRECT rect;
  // The stage-0 parameter minus kClipStageBase; ForStage rebuilds each stage's id with
  // ClipParamIdx.
  int offset;
  Role role;
  const char* tooltip;
  const char* label = nullptr;
  // Used instead of label for stages 1 to 3 when set.
  const char* bandLabel = nullptr;
  float anchor = -135.f;
  // Empty by default, so the bands keep rect unless this is set.
  IRECT bandRect{};
  // Ignored for knobs, which ForStage always gives the picture "knob".
  const char* pictureOff = nullptr;
  const char* pictureOn = nullptr;
  float labelRoomLeft = 0.f, labelRoomRight = 0.f;
};

// Turns a stage-0 parameter id into an offset that holds for every stage.
constexpr int Offset(int stage0Param) { return stage0Param - kClipStageBase; }

// Knobs carry no pictures, band caption or band rectangle.
constexpr StageRow Knob(const IRECT& rect, int stage0Param, Role role, const char* tooltip, const char* label,
                        float anchor = -135.f) {
  return {ControlKind::Knob, rect, Offset(stage0Param), role, tooltip, label, nullptr, anchor};
}
// Menus always belong to the stage's main group.
constexpr StageRow Menu(ControlKind kind, const IRECT& rect, int stage0Param, const char* tooltip, const char* label,
                        const char* bandLabel = nullptr) {
  return {kind, rect, Offset(stage0Param), Role::Stage, tooltip, label, bandLabel};
}
// A knob whose caption shares its line with switches: it reaches from `left` to `right` only.
constexpr StageRow BesideSwitches(StageRow row, float left, float right) {
  // Works on a copy taken by value and returns it, so it can wrap Knob(...) inside the constexpr
  // tables.
  row.labelRoomLeft = left;
  row.labelRoomRight = right;
  return row;
}
constexpr StageRow Switch(const IRECT& rect, int stage0Param, Role role, const char* tooltip, const char* off,
                          const char* on) {
  StageRow row{ControlKind::Switch, rect, Offset(stage0Param), role, tooltip};
  row.pictureOff = off;
  row.pictureOn = on;
  return row;
}

constexpr float kTop = 533.333f, kMenuBottom = 576.533f;
constexpr float kKnobTop = 580.844f, kKnobBottom = 699.689f;
constexpr float kPowerTop = 580.269f, kPowerBottom = 595.02f;
constexpr float kSmallTop = 551.16f, kSmallBottom = 568.188f;
// The edges of the switches on the knob captions' line.
constexpr float kSatPowerRight = 218.912f, kClipPowerRight = 441.552f, kPositivePowerRight = 399.232f;
constexpr float kNegativePowerLeft = 523.969f, kLinkLeft = 453.179f, kLinkRight = 470.021f;

// Anchor 0 and a band caption: the bands label this knob INPUT instead of VOLUME.
constexpr StageRow InputKnob() {
  StageRow row =
      Knob({62.8f, kKnobTop, 124.4f, kKnobBottom}, kClip0InputVolume_dB, Role::Stage, "Input volume", "VOLUME", 0.f);
  row.bandLabel = "INPUT";
  return row;
}

// In multiband mode the band's mix knob moves up beside the main knobs.
constexpr StageRow MixKnob() {
  StageRow row = Knob({578, kKnobTop, 639.6f, kKnobBottom}, kClip0Mix_pct, Role::Stage, "Mix", "MIX");
  // Stage 0 keeps 578 to 639.6 from 580.844 down; band stages use this raised rectangle from
  // 535.333 to 617.2.
  row.bandRect = {570.64f, 535.333f, 646.96f, 617.2f};
  return row;
}

// Rows before the clip-file menu, in attachment order.
constexpr StageRow kRowsBeforeFileMenu[] = {
    Menu(ControlKind::Menu, {97.6f, kTop, 163.2f, kMenuBottom}, kClip0ProcessingMode, "Processing mode", "CHANNEL"),
    InputKnob(),
    Menu(ControlKind::SatTypeMenu, {239.28f, kTop, 315.92f, kMenuBottom}, kClip0SatType, "Saturation type", "TYPE",
         "SAT-TYPE"),
    BesideSwitches(Knob({210, kKnobTop, 271.6f, kKnobBottom}, kClip0SatDrive_pct, Role::Stage, "Saturation drive",
                        "DRIVE"),
                   kSatPowerRight, 271.6f),
    Switch({204.16f, kPowerTop, kSatPowerRight, kPowerBottom}, kClip0SatPower, Role::Stage, "Saturation off/on",
           "buttonpower_off", "buttonpower_on"),
    Knob({283.6f, kKnobTop, 345.2f, kKnobBottom}, kClip0SatFeedback_pct, Role::Stage, "Saturation feedback",
         "FEEDBACK"),
    Menu(ControlKind::Menu, {428.8f, kTop, 494.4f, kMenuBottom}, kClip0Mode, "Clip mode", "TYPE", "CLIP-TYPE"),
    BesideSwitches(Knob({430.8f, kKnobTop, 492.4f, kKnobBottom}, kClip0Tone_pct, Role::Monoclip, "Clip tone", "TONE"),
                   kClipPowerRight, 492.4f),
    // In dual mode the power switches and the link switch share the captions' line.
    BesideSwitches(Knob({394, kKnobTop, 455.6f, kKnobBottom}, kClip0Tone_pct, Role::Dualclip, "Clip tone positive",
                        "TONE P"),
                   kPositivePowerRight, kLinkLeft),
    BesideSwitches(Knob({467.6f, kKnobTop, 529.2f, kKnobBottom}, kClip0ToneN_pct, Role::Dualcliptonen,
                        "Clip tone negative", "TONE N"),
                   kLinkRight, kNegativePowerLeft),
    Switch({426.8f, kPowerTop, kClipPowerRight, kPowerBottom}, kClip0TonePower, Role::Monoclip, "Clip off/on",
           "buttonpower_off", "buttonpower_on"),
    Switch({384.48f, kPowerTop, kPositivePowerRight, kPowerBottom}, kClip0TonePower, Role::Dualclip,
           "Clip positive off/on", "buttonpower_off", "buttonpower_on"),
    Switch({kNegativePowerLeft, kPowerTop, 538.72f, kPowerBottom}, kClip0ToneNPower, Role::Dualcliptonen,
           "Clip negative off/on", "buttonpower_off", "buttonpower_on"),
    Switch({kLinkLeft, 580.533f, kLinkRight, 597.375f}, kClip0LinkTonePN_mode, Role::Dualcliptone, "Link P/N tone",
           "buttonlink_off", "buttonlink_on"),
};

// One rectangle serves every stage's menu, on the same row as the unity-gain and dual switches.
constexpr IRECT kClipFileMenuRect{386.846f, kSmallTop, 403.874f, kSmallBottom};

// Attached after the file menus, with the mix knob last.
constexpr StageRow kRowsAfterFileMenu[] = {
    Switch({498.297f, kSmallTop, 515.326f, kSmallBottom}, kClip0UnityGainMode, Role::Stage,
           "Unity gain: reduces output signal by the input volume to listen at equal loudness", "button_unitygain_off",
           "button_unitygain_on"),
    Switch({519.326f, kSmallTop, 536.354f, kSmallBottom}, kClip0DualMode, Role::Stage, "Dual clip mode",
           "button_dual_off", "button_dual_on"),
    MixKnob(),
};

constexpr const char* kTitles[] = {"INPUT", "SATURATION", "CLIP", "OUTPUT"};
// Column c starts at 20 + 184c: 20, 204, 388 and 572.
constexpr float kColumnWidth = 184.f, kFirstColumn = 20.f;

// Bands swap in bandRect and bandLabel when given; stage 0 always uses rect and label. For
// InputKnob at stage 2 the rectangle stays, the caption is INPUT, the parameter is ClipParamIdx(2,
// offset) and the group is stage 2's main group.
ControlRow ForStage(const StageRow& row, int stage) {
  const bool band = stage > 0;
  ControlRow out{row.kind, band && !row.bandRect.Empty() ? row.bandRect : row.rect, ClipParamIdx(stage, row.offset),
                 GroupOf(stage, row.role), row.tooltip};
  out.label = band && row.bandLabel ? row.bandLabel : row.label;
  out.anchor = row.anchor;
  out.pictureOff = row.kind == ControlKind::Knob ? "knob" : row.pictureOff;
  out.pictureOn = row.pictureOn;
  out.labelRoomLeft = row.labelRoomLeft;
  out.labelRoomRight = row.labelRoomRight;
  return out;
}

// Row-major: each row is attached for all stages before the next row, so controls sharing a
// rectangle attach consecutively.
void AttachPerStage(RegionContext& ctx, std::span<const StageRow> rows) {
  for (const StageRow& row : rows)
    for (int stage = 0; stage < kNumClipStages; ++stage) AttachRow(ctx, ForStage(row, stage));
}

void LayoutTitlesAndSeparators(RegionContext& ctx) {
  for (int column = 0; column < 4; ++column) {
    const float left = kFirstColumn + kColumnWidth * static_cast<float>(column);
    // Titles are 0.8 of a column wide, so column 1's runs from 204 to 351.2; they sit in
    // kGroupClip0 only.
    AttachLabel(ctx.graphics, IRECT(left, 486.667f, left + kColumnWidth * 0.8f, 529.333f), kTitles[column],
                ctx.look.text10, kGroupClip0);
  }
  for (int column = 0; column < 4; ++column) {
    // Each separator sits 18.4 points left of the next column's start, at 185.6, 369.6, 553.6 and
    // 737.6; each is 0.736 wide and in no group.
    const float x = kFirstColumn + kColumnWidth * static_cast<float>(column + 1) - 18.4f;
    Attach(ctx.graphics,
           new IVPanelControlOrv(IRECT(x, 546.4f, x + 0.736f, 682.933f), ctx.look.colour5, false, ctx.look.colour5, 0.f,
                                 1.f),
           -1, kGroupNone);
  }
}

} // namespace

void LayoutStagePanels(RegionContext& ctx) {
  // Titles and separators come first so they draw under the controls; the oversampling menu is
  // attached once, in no group, not per stage.
  LayoutTitlesAndSeparators(ctx);
  AttachRow(ctx, {ControlKind::MenuNoWheel, IRECT(24, kTop, 89.6f, kMenuBottom), kOSMode, kGroupNone, "Oversampling",
                  nullptr, nullptr, "OS"});
  AttachPerStage(ctx, kRowsBeforeFileMenu);
  // With no clip-file factory no menus are attached; otherwise each stage gets its own menu on the
  // shared rectangle, in that stage's main group.
  for (int stage = 0; stage < kNumClipStages; ++stage)
    if (ctx.plugIn.clipFileMenu)
      Attach(ctx.graphics, ctx.plugIn.clipFileMenu(kClipFileMenuRect, ctx.pictures), -1, GroupOf(stage, Role::Stage),
             "Copy/paste/save/load clip responses");
  AttachPerStage(ctx, kRowsAfterFileMenu);
  // Attached once, for stage 0 only, with anchor 0 like the input knob.
  AttachRow(ctx, {ControlKind::Knob, IRECT(651.6f, kKnobTop, 713.2f, kKnobBottom), kClip0OutputVolume_dB, kGroupClip0,
                  "Output volume", "knob", nullptr, "VOLUME", 0.f});
}

} // namespace ferrolith::editor

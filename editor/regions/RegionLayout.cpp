/*
 * Builds controls from ControlRow entries and attaches them. AttachRow hands a row to MakeControl,
 * which picks the control class by kind and takes pictures and styles from the context. Attach
 * then adds the control with its tag and group and sets any tooltip. AttachRows does this for each
 * row in order, always with tag -1.
 */
#include "RegionLayout.h"

#include "IBClickButtonControlOrv.h"
#include "IBSwitchControlOrv.h"
#include "IBasicControls.h"
#include "IVKnobControlSVGOrv.h"
#include "IVMenuButtonControlOrv.h"
#include "IVParameterControlOrv.h"
#include "IVSliderSVGControlOrv.h"

namespace ferrolith::editor {

namespace {

// Switches and click buttons use both pictures, knobs and sliders only pictureOff, and menus and
// value boxes none; only knobs get label room. An unlisted kind yields nullptr.
IControl* MakeControl(RegionContext& ctx, const ControlRow& row) {
  PictureCache& pictures = ctx.pictures;
  const EditorLook& look = ctx.look;
  switch (row.kind) {
    case ControlKind::Switch:
      return new IBSwitchControlOrv(row.rect, pictures.Get(row.pictureOff), pictures.Get(row.pictureOn), row.param,
                                    true, true);
    case ControlKind::ClickButton:
      return new IBClickButtonControlOrv(row.rect, pictures.Get(row.pictureOff), pictures.Get(row.pictureOn), row.param,
                                         true, true);
    case ControlKind::Knob: {
      auto* knob = new IVKnobControlSVGOrv(row.rect, row.param, row.label, look.vstyle0, pictures.Get(row.pictureOff),
                                           true, false, -135.f, 135.f, row.anchor, 4.0, 4.f);
      knob->SetLabelRoom(row.labelRoomLeft, row.labelRoomRight);
      return knob;
    }
    // Menu and MenuNoWheel differ only in the last flag; SatTypeMenu differs only in using
    // vstyle2.
    case ControlKind::Menu: return new IVMenuButtonControlOrv(row.rect, row.param, row.label, look.vstyle1, true);
    case ControlKind::MenuNoWheel:
      return new IVMenuButtonControlOrv(row.rect, row.param, row.label, look.vstyle1, false);
    case ControlKind::SatTypeMenu:
      return new IVMenuButtonControlOrv(row.rect, row.param, row.label, look.vstyle2, true);
    case ControlKind::Slider:
      return new IVSliderSVGControlOrv(row.rect, row.param, row.label, look.vstyle7, pictures.Get(row.pictureOff));
    case ControlKind::ValueBox: return new IVParameterControlOrv(row.rect, row.param, look.parameterControlStyle);
  }
  return nullptr;
}

} // namespace

IControl* Attach(IGraphics& g, IControl* control, int tag, const char* group, const char* tooltip) {
  IControl* attached = g.AttachControl(control, tag, group);
  // The tooltip is set only when one is given and AttachControl returned a control.
  if (attached && tooltip) attached->SetTooltip(tooltip);
  return attached;
}

IControl* AttachLabel(IGraphics& g, const IRECT& rect, const char* text, const IText& style, const char* group,
                      int tag) {
  // Tag and group swap places from this function's parameter order to Attach's.
  return Attach(g, new ITextControl(rect, text, style, COLOR_TRANSPARENT), tag, group);
}

IControl* AttachRow(RegionContext& ctx, const ControlRow& row, int tag) {
  return Attach(ctx.graphics, MakeControl(ctx, row), tag, row.group, row.tooltip);
}

void AttachRows(RegionContext& ctx, std::span<const ControlRow> rows) {
  for (const ControlRow& row : rows) AttachRow(ctx, row);
}

} // namespace ferrolith::editor

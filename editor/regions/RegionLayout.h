#pragma once
// What every region of the layout shares: the graphics it attaches to, the pictures by name,
// the look, and the rows its controls are built from. A row names the control's kind, its
// rectangle, the parameter (or action) it is bound to, its tag, group and tooltip, and the
// pictures and caption it is drawn with; AttachRow builds and attaches it in one step.

#include <functional>
#include <span>

#include "ClipCurveFunc.h"
#include "EditorLook.h"
#include "EditorVocabulary.h"
#include "IGraphics.h"
#include "PictureCache.h"

namespace ferrolith::editor {

// The commands that the region's buttons send; the plug-in owns their numbers.
struct RegionActions {
  int checkUpdate = -1;
  int abCopy = -1;
  int resetMeasurement = -1;
  int matchOutputToCeil[4] = {-1, -1, -1, -1}; // per clip stage
};

// The controls only the plug-in can build (they reach into its presets, files and clip units).
struct PlugInControls {
  std::function<IControl*(const IRECT&, PictureCache&)> pluginMenu;
  std::function<IControl*(const IRECT&, PictureCache&)> presetMenu;
  std::function<IControl*(const IRECT&, PictureCache&)> updateIcon;
  std::function<IControl*(const IRECT&, PictureCache&)> clipFileMenu;
  displays::ClipCurveFunc clipCurve;
  float sampleRate = 48000.f;
};

struct RegionContext {
  IGraphics& graphics;
  PictureCache& pictures;
  const EditorLook& look;
  RegionActions actions;
  PlugInControls plugIn;
};

enum class ControlKind {
  Switch,      // two-state picture switch bound to `param`
  ClickButton, // momentary picture button sending the action `param`
  Knob,        // SVG knob with `label` and `anchor`
  Menu,        // menu button with `label`, `MenuButtonStyle`, wheel on
  MenuNoWheel, // the same without the wheel
  SatTypeMenu, // menu button in `SatTypeMenuStyle`, wheel on
  Slider,      // ceiling slider with `SliderStyle`
  ValueBox,    // value box with `ValueBoxStyle`
};

struct ControlRow {
  ControlKind kind;
  IRECT rect;
  int param = -1; // the action for a click button
  const char* group = "";
  const char* tooltip = nullptr;
  const char* pictureOff = nullptr; // the knob's or slider handle's picture for those kinds
  const char* pictureOn = nullptr;
  const char* label = nullptr;
  float anchor = -135.f;
  // Where the caption may reach across, when switches lie beside it (both 0: anywhere).
  float labelRoomLeft = 0.f, labelRoomRight = 0.f;
};

// Builds the row's control, attaches it with its tag and group and sets its tooltip.
IControl* AttachRow(RegionContext& ctx, const ControlRow& row, int tag = -1);
void AttachRows(RegionContext& ctx, std::span<const ControlRow> rows);

// Attaches `control` with its tag and group and sets its tooltip when one is given.
IControl* Attach(IGraphics& g, IControl* control, int tag, const char* group, const char* tooltip = nullptr);
// A text that ignores the mouse, on a transparent background.
IControl* AttachLabel(IGraphics& g, const IRECT& rect, const char* text, const IText& style, const char* group,
                      int tag = -1);

} // namespace ferrolith::editor

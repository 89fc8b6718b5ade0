// The header bar: plug-in menu, logos, preset box and menu, update icon, the A/B switch with
// its copy buttons, and the multiband switch. It also loads the pictures the later regions
// share, so that a missing one is reported in a fixed order.

#include <string>

#include "ControlGroups.h"
#include "ControlTag.h"
#include "ISVGControlOrv.h"
#include "IVPanelControlOrv.h"
#include "ParamIds.h"
#include "Regions.h"

namespace ferrolith::editor {

namespace {

constexpr IRECT kPluginMenuRect{8, 8, 32, 32};
constexpr IRECT kPluginLogoRect{32, 6, 160, 35};
// The name panel and the preset menu share left, top and bottom edges. The menu reaches 50 points
// further right and is attached after the panel.
constexpr IRECT kPresetNameRect{388, 8, 572, 32};
constexpr IRECT kPresetMenuRect{388, 8, 622, 32};
constexpr IRECT kMakerLogoRect{758, 8, 888, 32};
constexpr IRECT kUpdateIconRect{920, 8, 944, 32};
// Both copy buttons take this rectangle, one in kGroupABCopy0 and one in kGroupABCopy1.
constexpr IRECT kCopyRect{220, 8, 254, 33};

constexpr const char* kABTooltip = "The A/B button switches between the two plugin states the A and B.\n"
                                   "Compare two different plugin states A and B without having to save a preset.";

// Buttons of the later regions, each with an "_off" and an "_on" picture, then single pictures.
constexpr const char* kSharedButtonPictures[] = {"buttonlink",         "button_bypass",        "button_reset",
                                                 "button_delta",       "button_unitygain",     "button_finish",
                                                 "button_pause",       "button_dawsync",       "button_band1",
                                                 "button_band2",       "button_band3",         "button_peak",
                                                 "button_spectrum",    "button_response",      "buttonpower",
                                                 "button_solo",        "button_mute",          "button_set",
                                                 "button_dual",        "button_monitor",       "button_dcblock",
                                                 "button_linearphase", "button_multiband2448", "button_score"};
constexpr const char* kSharedPictures[] = {"faderhandle", "knob"};

// A builder the plug-in left empty is skipped and nullptr is returned. Otherwise the builder gets
// the rectangle and the shared picture cache, and its control is attached in no group.
IControl* AttachBuilt(RegionContext& ctx, const std::function<IControl*(const IRECT&, PictureCache&)>& make,
                      const IRECT& rect, int tag, const char* tooltip) {
  return make ? Attach(ctx.graphics, make(rect, ctx.pictures), tag, kGroupNone, tooltip) : nullptr;
}

} // namespace

// Fits the switch picture's aspect into a slot. A wider-than-tall picture gets 100 points, 278 to
// 378, centred on y 20.5: 200 x 50 gives 8 to 33. Otherwise it gets 25 points of height, 8 to 33,
// centred on x 328: 50 x 50 gives 315.5 to 340.5, and a 0 x 0 picture gets a 25 x 25 square.
IRECT MultibandSwitchRect(float pictureWidth, float pictureHeight) {
  const float w = pictureWidth, h = pictureHeight;
  if (w > h) {
    const float half = 100.f * h / w / 2.f;
    return {278.f, 20.5f - half, 378.f, 20.5f + half};
  }
  const float half = (h > 0.f ? 25.f * w / h : 25.f) / 2.f;
  return {328.f - half, 8.f, 328.f + half, 33.f};
}

void LayoutHeaderBar(RegionContext& ctx) {
  IGraphics& g = ctx.graphics;
  AttachBuilt(ctx, ctx.plugIn.pluginMenu, kPluginMenuRect, kCtrlTagPluginMenu, "Plugin menu");
  Attach(g, new ISVGControlOrv(kPluginLogoRect, ctx.pictures.Get("plugin_logo")), -1, kGroupNone);
  Attach(g,
         new IVPanelControlOrv(kPresetNameRect, IColor(255, 22, 24, 26), false, IColor(255, 240, 240, 240), 3.f, 1.f),
         -1, kGroupNone);
  AttachBuilt(ctx, ctx.plugIn.presetMenu, kPresetMenuRect, kCtrlTagPresetMenu, "Preset menu");
  Attach(g, new ISVGControlOrv(kMakerLogoRect, ctx.pictures.Get("company_logo")), -1, kGroupNone);
  AttachBuilt(ctx, ctx.plugIn.updateIcon, kUpdateIconRect, kCtrlTagUpdateIcon, "Click to check for update");

  // The switch's rectangle is derived from its off picture's size, so that picture is read here,
  // before the rows.
  const ISVG multiband = ctx.pictures.Get("button_multiband_off");
  const ControlRow rows[] = {
      {ControlKind::Switch, IRECT(180, 8, 214, 33), kParamAB, kGroupNone, kABTooltip, "ab_off", "ab_on"},
      {ControlKind::ClickButton, kCopyRect, ctx.actions.abCopy, kGroupABCopy0,
       "The Copy button copies the plugin state A to state B.", "abcopy1_off", "abcopy1_on"},
      {ControlKind::ClickButton, kCopyRect, ctx.actions.abCopy, kGroupABCopy1,
       "The Copy button copies the plugin state B to state A.", "abcopy2_off", "abcopy2_on"},
      {ControlKind::Switch, MultibandSwitchRect(multiband.width, multiband.height), kEnableMultiBand, kGroupNone,
       nullptr, "button_multiband_off", "button_multiband_on"},
  };
  AttachRows(ctx, rows);

  // Reading the later regions' pictures here puts any that fail into Failures() and the log in
  // this list's order, whatever order the regions ask for them. Their own Get calls then find them
  // cached.
  for (const char* button : kSharedButtonPictures) {
    ctx.pictures.Get(std::string(button) + "_off");
    ctx.pictures.Get(std::string(button) + "_on");
  }
  // The single pictures take no "_off" or "_on" suffix.
  for (const char* name : kSharedPictures) ctx.pictures.Get(name);
}

} // namespace ferrolith::editor

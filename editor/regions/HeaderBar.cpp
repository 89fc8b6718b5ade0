// The header bar: plug-in menu, logos, preset box and menu, update icon, the A/B switch with
// its copy buttons, and the multiband switch. It also loads the pictures the later regions
// share, so that a missing one is reported in a fixed order.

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
constexpr IRECT kPresetNameRect{388, 8, 572, 32};
constexpr IRECT kPresetMenuRect{388, 8, 622, 32};
constexpr IRECT kMakerLogoRect{758, 8, 888, 32};
constexpr IRECT kUpdateIconRect{920, 8, 944, 32};
constexpr IRECT kCopyRect{220, 8, 254, 33};

constexpr const char* kABTooltip = "The A/B button switches between the two plugin states the A and B.\n"
                                   "Compare two different plugin states A and B without having to save a preset.";

constexpr const char* kSharedPictures[] = {"buttonlink_off",
                                           "buttonlink_on",
                                           "button_bypass_off",
                                           "button_bypass_on",
                                           "button_reset_off",
                                           "button_reset_on",
                                           "button_delta_off",
                                           "button_delta_on",
                                           "button_unitygain_off",
                                           "button_unitygain_on",
                                           "button_finish_off",
                                           "button_finish_on",
                                           "button_pause_off",
                                           "button_pause_on",
                                           "button_dawsync_off",
                                           "button_dawsync_on",
                                           "button_band1_off",
                                           "button_band1_on",
                                           "button_band2_off",
                                           "button_band2_on",
                                           "button_band3_off",
                                           "button_band3_on",
                                           "button_peak_off",
                                           "button_peak_on",
                                           "button_spectrum_off",
                                           "button_spectrum_on",
                                           "button_response_off",
                                           "button_response_on",
                                           "buttonpower_off",
                                           "buttonpower_on",
                                           "button_solo_off",
                                           "button_solo_on",
                                           "button_mute_off",
                                           "button_mute_on",
                                           "button_set_off",
                                           "button_set_on",
                                           "button_dual_off",
                                           "button_dual_on",
                                           "button_monitor_off",
                                           "button_monitor_on",
                                           "button_dcblock_off",
                                           "button_dcblock_on",
                                           "button_linearphase_off",
                                           "button_linearphase_on",
                                           "button_multiband2448_off",
                                           "button_multiband2448_on",
                                           "button_score_off",
                                           "button_score_on",
                                           "faderhandle",
                                           "knob"};

IControl* AttachBuilt(RegionContext& ctx, const std::function<IControl*(const IRECT&, PictureCache&)>& make,
                      const IRECT& rect, int tag, const char* tooltip) {
  return make ? Attach(ctx.graphics, make(rect, ctx.pictures), tag, kGroupNone, tooltip) : nullptr;
}

} // namespace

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

  for (const char* name : kSharedPictures) ctx.pictures.Get(name);
}

} // namespace ferrolith::editor

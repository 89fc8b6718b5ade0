// The editor seen from the plug-in: building it when the host opens the window, the scale
// commands, and the editor's share of the idle tick.

#include "FerrolithEditor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "EditorModesFromParams.h"
#include "Ferrolith.h"
#include "IGraphics.h"
#include "ParamIds.h"
#include "PictureCache.h"
#include "Regions.h"

namespace ferrolith {

using iplug::igraphics::IGraphics;

std::unique_ptr<EditorHooks> MakeFerrolithEditor(Ferrolith& plug) { return std::make_unique<FerrolithEditor>(plug); }

// The first builder makes the graphics at the mirrored editor size, with the scale read under the
// settings lock; the second lays out only when a graphics came back. Both capture this, so the
// editor has to outlive the delegate's use of them.
FerrolithEditor::FerrolithEditor(Ferrolith& plug) : mPlug(plug) {
  mPlug.SetEditorBuilders(
      [this] {
        return iplug::igraphics::CreatePlugGraphics(mPlug, mPlug.mSettings.editorWidth, mPlug.mSettings.editorHeight,
                                                    editor::kEditorFPS, static_cast<float>(mPlug.Settings().guiScale));
      },
      [this](IGraphics* graphics) {
        if (graphics) LayoutEditor(*graphics);
      });
}

void FerrolithEditor::LayoutEditor(IGraphics& graphics) {
  const iplug::IParam* scale = mPlug.GetParam(kGUIScale);
  editor::EditorFrameSettings frame;
  frame.tooltipsOn = mPlug.Settings().tooltips > 0;
  frame.minScale = static_cast<float>(scale->GetMin());
  frame.maxScale = static_cast<float>(scale->GetMax());
  // Most of these are the switches the plug-in menu toggles in PluginMenuEntries.
  frame.hiddenParams = {kGUIScale,
                        kTooltips_mode,
                        kAutoUpdateCheck_mode,
                        kDisableDisplayAnimations,
                        kDisableMeterAnimations,
                        kDisableResponseAnimations,
                        kOSOfflineMode,
                        kSmartSilence_mode,
                        kDeltaClip_mode,
                        kClip0Active,
                        kClip0Solo,
                        kClip0Mute};
  // Window resizes and double clicks on the resizer arrive as these commands and are handled in
  // OnScaleAction.
  frame.resizerActions.scaleRescale = kActionGUIScaleFromWindow;
  frame.resizerActions.scaleDoubleClick = kActionGUIScaleToggle;
  // A false return stops the build before the drop message, links and regions are set.
  if (!editor::LayoutEditorFrame(graphics, mLook, frame)) return;
  graphics.SetDropRefusal(
      "Preset menu", "Only a Ferrolith preset file (.ovs) dropped on the preset menu is loaded. Nothing was changed.");
  // The manual and the change log ship in the bundle, beside the editor's pictures.
  mLinks = editor::MakeEditorLinks(FERROLITH_VENDOR_URL, graphics.GetResourcePath(), mPlug.Paths().DataFolderPath());
  editor::PictureCache pictures(graphics);
  editor::RegionContext context = MakeRegionContext(graphics, pictures);
  // Each region records which controls it attached.
  const auto region = [this, &context](int index, void (*layout)(editor::RegionContext&)) {
    // Each region's range is the control count before and after its layout; a header that adds 12
    // controls to an empty graphics records first 0, end 12. The wrapper holds context by
    // reference, so it is only valid during this call.
    return [this, &context, index, layout](IGraphics& g) {
      mRegions[static_cast<size_t>(index)].first = g.NControls();
      layout(context);
      mRegions[static_cast<size_t>(index)].end = g.NControls();
    };
  };
  editor::EditorRegions regions;
  regions.headerBar = region(0, editor::LayoutHeaderBar);
  regions.metersDisplayAndCeilings = region(1, editor::LayoutMetersDisplayAndCeilings);
  regions.multibandStripAndOutputButtons = region(2, editor::LayoutMultibandStripAndOutputButtons);
  regions.stagePanels = region(3, editor::LayoutStagePanels);
  regions.mainKnobsLoudnessAndScore = region(4, editor::LayoutMainKnobsAndViews);
  editor::LayoutEditorRegions(graphics, regions);
  // Set before UpdateNow, which returns at once without it, so the fresh controls get their group
  // states and display styles now.
  mLayoutDone = true;
  UpdateNow();
}

editor::RegionContext FerrolithEditor::MakeRegionContext(IGraphics& graphics, editor::PictureCache& pictures) {
  editor::RegionContext context{graphics, pictures, mLook, {}, {}};
  editor::RegionActions& actions = context.actions;
  actions.checkUpdate = kActionCheckUpdate;
  actions.abCopy = kActionABCopy;
  actions.resetMeasurement = kActionResetMeasurement;
  for (int stage = 0; stage < kNumClipStages; ++stage)
    actions.matchOutputToCeil[stage] = kActionClip0MatchOutputToCeil + stage;

  editor::PlugInControls& controls = context.plugIn;
  using iplug::igraphics::IRECT;
  controls.pluginMenu = [this](const IRECT& r, editor::PictureCache& p) { return MakePluginMenu(r, p); };
  controls.presetMenu = [this](const IRECT& r, editor::PictureCache& p) { return MakePresetMenu(r, p); };
  controls.updateIcon = [this](const IRECT& r, editor::PictureCache& p) { return MakeUpdateIcon(r, p); };
  controls.clipFileMenu = [this](const IRECT& r, editor::PictureCache& p) {
    return MakeClipFileMenu(mPlug, r, p.Get("filemenu_off"), p.Get("filemenu_on"));
  };
  // Every display draws the stage in use when it draws, whichever display it is.
  controls.clipCurve = [this](float x, int callKind) {
    // Multiband and band are read at each draw, so a band switch shows without a rebuild.
    const int multiband = static_cast<int>(mPlug.GetParam(kEnableMultiBand)->Value());
    const int band = static_cast<int>(mPlug.GetParam(kActiveBand)->Value());
    return mPlug.mEngine.CurveView().EvaluateForDisplay(x, callKind, multiband, band);
  };
  // The sample rate is taken once, when the editor is built.
  controls.sampleRate = static_cast<float>(mPlug.GetSampleRate());
  return context;
}

void FerrolithEditor::UpdateNow() {
  IGraphics* ui = mPlug.GetUI();
  // Before the layout, or with no controls, nothing is touched. Raising the tooltip request and
  // clearing the shown values makes the next idle tick redo tooltips and rewrite every readout.
  if (!mLayoutDone || !ui || ui->NControls() == 0) return;
  mPlug.mTooltipsRequested = true;
  mShownValuesValid = false;
  editor::ApplyGroupStates(*ui, editor::GroupStatesFor(EditorModesFromParams(mPlug)));
  RestyleDisplays(*ui);
}

void FerrolithEditor::SetGUIScale(double scale) {
  const iplug::IParam* param = mPlug.GetParam(kGUIScale);
  // Rounded to hundredths, then clamped: 1.234 becomes 1.23, and a value past the maximum becomes
  // the maximum.
  scale = std::clamp(std::round(scale * 100.0) / 100.0, param->GetMin(), param->GetMax());
  {
    std::lock_guard lock(mPlug.mSettingsMutex);
    mPlug.mSettings.guiScale = scale;
  }
  // The parameter is set only when it differs, so a scale already in place sends nothing to the
  // host.
  if (param->Value() != scale) mPlug.SetParameterAndNotify(kGUIScale, false, scale);
}

// Scale commands are tried first; an index they don't claim goes to the menu commands.
bool FerrolithEditor::OnEditorAction(int action) { return OnScaleAction(action) || OnMenuAction(action); }

bool FerrolithEditor::OnScaleAction(int action) {
  const iplug::IParam* param = mPlug.GetParam(kGUIScale);
  switch (action) {
    case kActionGUIScaleFromWindow:
      // The resizer already drew at the new scale; only the parameter follows.
      if (IGraphics* ui = mPlug.GetUI()) SetGUIScale(ui->GetDrawScale());
      return true;
    case kActionGUIScaleToggle:
      // A scale within 0.01 of 100% goes to 125% and anything else goes back to 100%: 1.005 gives
      // 1.25 and 1.5 gives 1.0.
      SetGUIScale(std::fabs(mPlug.Settings().guiScale - 1.0) <= 0.01 ? 1.25 : 1.0);
      // The resize itself waits for the idle tick.
      mPlug.mResizeRequested = true;
      return true;
    case kActionGUIScaleMin:
      SetGUIScale(param->GetMin());
      mPlug.mResizeRequested = true;
      return true;
    default: return false;
  }
}

void FerrolithEditor::IdleUpdate() {
  IGraphics* ui = mPlug.GetUI();
  if (!ui) return;
  // A resize waits while the in-window menu is open, which it would leave where it was.
  if (!ui->IsPopupMenuOpen() && mPlug.mResizeRequested.exchange(false)) {
    const GlobalSettings settings = mPlug.Settings();
    // If the editor took another scale, for example 2.5 when 3.0 was asked, the difference exceeds
    // 0.005 and the parameter is set to 2.5.
    ui->Resize(settings.editorWidth, settings.editorHeight, static_cast<float>(settings.guiScale));
    // A scale the desktop has no room for stopped at the largest that fits, perhaps the one
    // already shown: the parameter shows the scale the editor took.
    if (std::fabs(ui->GetDrawScale() - settings.guiScale) > 0.005) SetGUIScale(ui->GetDrawScale());
  }
  // The request is taken only while no popup is open, and the value comes from the parameter
  // rather than the mirror.
  if (!ui->IsPopupMenuOpen() && mPlug.mTooltipsRequested.exchange(false))
    ui->EnableTooltips(mPlug.GetParam(kTooltips_mode)->Value() > 0.0);
  IdleUpdateMenus(*ui);
  IdleUpdateReadouts(*ui);
}

} // namespace ferrolith

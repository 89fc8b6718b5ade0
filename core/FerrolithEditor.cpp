// The editor seen from the plug-in: building it when the host opens the window, the scale
// commands, and the editor's share of the idle tick.

#include <algorithm>
#include <cmath>

#include "DataFolders.h"
#include "Ferrolith.h"
#include "IGraphics.h"
#include "LayoutEditor.h"
#include "ParamIds.h"

using iplug::igraphics::IGraphics;

void Ferrolith::InitPlugControls() {
  mMakeGraphicsFunc = [this] {
    return iplug::igraphics::CreatePlugGraphics(*this, mSettings.editorWidth, mSettings.editorHeight,
                                                iplug::igraphics::kEditorFPS,
                                                static_cast<float>(Settings().guiScale));
  };
  mLayoutFunc = [this](IGraphics* graphics) {
    if (graphics) LayoutEditor(*graphics);
  };
}

void Ferrolith::LayoutEditor(IGraphics& graphics) {
  const iplug::IParam* scale = GetParam(kGUIScale);
  iplug::igraphics::EditorFrameSettings frame;
  frame.tooltipsOn = Settings().tooltips > 0;
  frame.minScale = static_cast<float>(scale->GetMin());
  frame.maxScale = static_cast<float>(scale->GetMax());
  frame.hiddenParams = {kGUIScale, kTooltips_mode, kAutoUpdateCheck_mode, kDisableDisplayAnimations,
                        kDisableMeterAnimations, kDisableResponseAnimations, kOSOfflineMode,
                        kSmartSilence_mode, kDeltaClip_mode, kClip0Active, kClip0Solo, kClip0Mute};
  frame.resizerActions.scaleRescale = kActionGUIScaleFromWindow;
  frame.resizerActions.scaleDoubleClick = kActionGUIScaleToggle;
  if (!iplug::igraphics::LayoutEditorFrame(graphics, mLook, frame)) return;
  // The manual lives with the product's own files in the user's data folder.
  mLinks = iplug::igraphics::MakeEditorLinks(FERROLITH_VENDOR_URL, UserDataFolder(), mPaths.DataFolderPath());
  iplug::igraphics::EditorRegions regions;
  regions.headerBar = [this](IGraphics& g) { LayoutHeaderMenus(g); };
  iplug::igraphics::LayoutEditorRegions(graphics, regions);
  mLayoutDone = true;
  UpdateGUINow();
}

void Ferrolith::SetGUIScale(double scale) {
  const iplug::IParam* param = GetParam(kGUIScale);
  scale = std::clamp(std::round(scale * 100.0) / 100.0, param->GetMin(), param->GetMax());
  {
    std::lock_guard lock(mSettingsMutex);
    mSettings.guiScale = scale;
  }
  if (param->Value() != scale) SetParameterAndNotify(kGUIScale, false, scale);
}

bool Ferrolith::OnScaleAction(int action) {
  const iplug::IParam* param = GetParam(kGUIScale);
  switch (action) {
    case kActionGUIScaleFromWindow:
      // The resizer already drew at the new scale; only the parameter follows.
      if (IGraphics* ui = GetUI()) SetGUIScale(ui->GetDrawScale());
      return true;
    case kActionGUIScaleToggle:
      SetGUIScale(std::fabs(Settings().guiScale - 1.0) <= 0.01 ? 1.25 : 1.0);
      mResizeRequested = true;
      return true;
    case kActionGUIScaleMin:
      SetGUIScale(param->GetMin());
      mResizeRequested = true;
      return true;
    default:
      return false;
  }
}

void Ferrolith::IdleUpdateEditor() {
  IGraphics* ui = GetUI();
  if (!ui) return;
  if (mResizeRequested.exchange(false)) {
    const GlobalSettings settings = Settings();
    ui->Resize(settings.editorWidth, settings.editorHeight, static_cast<float>(settings.guiScale));
  }
  if (!ui->IsPopupMenuOpen() && mTooltipsRequested.exchange(false))
    ui->EnableTooltips(GetParam(kTooltips_mode)->Value() > 0.0);
  IdleUpdateMenus(*ui);
}

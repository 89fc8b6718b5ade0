#pragma once
// The editor side of the plug-in class: its look, the graphics factory and layout installed in
// the editor delegate, the scale and menu commands and the editor's share of the idle tick.
// Linked by the bundle and the editor tests only; the plug-in class itself sees it through
// EditorHooks.

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "DisplayRecords.h"
#include "EditorHooks.h"
#include "EditorLook.h"
#include "LayoutEditor.h"
#include "RegionLayout.h"

namespace iplug::igraphics {
class IControl;
class IGraphics;
struct IRECT;
struct ISVG;
} // namespace iplug::igraphics

namespace ferrolith {

class Ferrolith;

class FerrolithEditor final : public EditorHooks {
public:
  // Installs the editor's graphics factory and layout function in the plug-in's editor delegate.
  explicit FerrolithEditor(Ferrolith& plug);

  bool OnEditorAction(int action) override;
  void UpdateNow() override;
  void IdleUpdate() override;

  // The controls each region of the last layout attached: indices [first, end) in the graphics,
  // regions in layout order (header, meters and displays, multiband strip, stage panels, main
  // knobs and views).
  struct RegionControls {
    int first = 0, end = 0;
  };
  static constexpr int kNumRegions = 5;
  const std::array<RegionControls, kNumRegions>& LastLayoutRegions() const { return mRegions; }

private:
  // Builds the editor into a new graphics; does nothing when it already holds controls.
  void LayoutEditor(iplug::igraphics::IGraphics& graphics);
  // Sets the GUI scale mirror and parameter, rounded to the step and clamped.
  void SetGUIScale(double scale);
  // The scale commands; false for any other index.
  bool OnScaleAction(int action);
  // The menus' commands (about, update check, presets, scale items, clip files); false for any
  // other index.
  bool OnMenuAction(int action);
  // What the regions take from the plug-in: its command numbers, and the controls only it can
  // build (the header's menus, the clip file menus, the clip curve and the sample rate).
  editor::RegionContext MakeRegionContext(iplug::igraphics::IGraphics& graphics, editor::PictureCache& pictures);
  iplug::igraphics::IControl* MakePluginMenu(const iplug::igraphics::IRECT& bounds, editor::PictureCache& pictures);
  iplug::igraphics::IControl* MakePresetMenu(const iplug::igraphics::IRECT& bounds, editor::PictureCache& pictures);
  iplug::igraphics::IControl* MakeUpdateIcon(const iplug::igraphics::IRECT& bounds, editor::PictureCache& pictures);
  // About box, update checks and the update icon, served while an editor exists.
  void IdleUpdateMenus(iplug::igraphics::IGraphics& graphics);
  // The displays' options that follow the modes (colours, scale, speed, gain lines, curve view).
  void RestyleDisplays(iplug::igraphics::IGraphics& graphics);
  // What the processing measures, into the readouts, meters and displays found by their tags.
  void IdleUpdateReadouts(iplug::igraphics::IGraphics& graphics);
  // Hands the queued records to the peak and spectrum displays; true when peak records came.
  bool ForwardDisplayRecords();
  void IdleUpdateMeters(iplug::igraphics::IGraphics& graphics);
  void IdleUpdateDisplays(iplug::igraphics::IGraphics& graphics, bool peakRecordsArrived);
  // The stage whose ceilings the meters and the peak display show: 0 in single band, 1-3 for
  // the active band; -1 for a band mode no rule names.
  int ActiveDisplayStage() const;
  // Records the value the idle tick writes into a display slot; true when it differs from the
  // last one (or nothing was written since the last mode update), so the display is redrawn
  // only then.
  bool ShownValueChanged(int slot, float value);
  // Loads a clip file into a stage; tells the user when the file is gone or unreadable.
  void LoadClipFileWithNotice(int stage, const std::string& path);
  // Loads a preset file chosen or dropped on the preset menu; a refused file is reported.
  void LoadPresetFileWithNotice(const std::string& path);

  Ferrolith& mPlug;
  const editor::EditorLook mLook = editor::MakeEditorLook();
  editor::EditorLinks mLinks;
  std::atomic<bool> mLayoutDone{false};
  std::array<RegionControls, kNumRegions> mRegions{};
  static constexpr int kNumShownValues = 5;
  std::array<float, kNumShownValues> mShownValues{};
  bool mShownValuesValid = false;
  std::unique_ptr<SpectrumFrame> mSpectrumStaging; // a spectrum record on its way to the display
};

// Builds the editor side of `plug`; pass it to the Ferrolith constructor.
std::unique_ptr<EditorHooks> MakeFerrolithEditor(Ferrolith& plug);

// The clip file menu of a stage panel; it acts on the plug-in's active stage.
iplug::igraphics::IControl* MakeClipFileMenu(Ferrolith& plug, const iplug::igraphics::IRECT& bounds,
                                             const iplug::igraphics::ISVG& off, const iplug::igraphics::ISVG& on);

} // namespace ferrolith

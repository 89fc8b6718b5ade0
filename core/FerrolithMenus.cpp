// The editor's menus seen from the plug-in: the header's plug-in menu, preset menu and update
// icon, the stages' clip file menus, the commands they send, and their share of the idle tick.

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "BackgroundUpdateCheck.h"
#include "ColorFromHex.h"
#include "ControlTag.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IBPresetMenuNewOrv.h"
#include "IBUpdateControlOrv.h"
#include "IGraphics.h"
#include "ISBInfoMenuOrv.h"
#include "IVClickFileMenuControlOrv.h"
#include "MenuText.h"
#include "ParamIds.h"
#include "PictureCache.h"
#include "PluginIdentity.h"

namespace ferrolith {

using namespace iplug::igraphics;
using namespace editor;

namespace {

// Belongs to the process: a second instance makes no automatic check of its own and shows what
// the first found.
std::atomic<bool> sUpdateAvailable{false};
// The automatic check's outcome has been taken into sUpdateAvailable.
std::atomic<bool> sAutoCheckResultTaken{false};

// Handed to StartOnce below, so it runs on the background check's thread rather than in the idle
// tick.
UpdateCheckResult CheckWithTheService() {
  return CUpdateChecker().CheckForUpdate(CUpdateChecker::GetProductName(identity::kPluginName), identity::kVersionText);
}

// A product with no request address counts as a build without a version service; this gates both
// the automatic check and the menu switch's enabled state.
bool UpdateServiceConfigured() {
  return !CUpdateChecker().RequestAddress(CUpdateChecker::GetProductName(identity::kPluginName)).empty();
}

constexpr const char* kClipFileTypeName = "Ferrolith clip file";

// Nine labels run from minimum to maximum. The values table holds only the seven between, because
// items 0 and 8 take the parameter's own minimum and maximum in OnMenuAction.
constexpr const char* kScaleItems[] = {"100%", "125%", "150%", "175%", "200%", "225%", "250%", "275%", "300%"};
constexpr double kScaleMenuValues[] = {1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75};

// Without a link or group, the entry gets an empty link and group -1; the scale heading and its
// items all share group 0.
PluginMenuEntry Entry(const char* text, int kind, int index, std::string link = {}, int group = -1) {
  PluginMenuEntry entry;
  entry.text = text;
  entry.kind = kind;
  entry.index = index;
  entry.link = std::move(link);
  entry.group = group;
  return entry;
}

// Built anew for each plug-in menu. Every scale item sends the same command, and OnMenuAction
// tells them apart only by their position 0 to 8 in group 0, so their order must match kScaleItems
// and the values table.
std::vector<PluginMenuEntry> PluginMenuEntries(const iplug::IParam& autoCheck, const EditorLinks& links) {
  const PluginMenuEntry separator = Entry("--", kMenuSeparator, -1);
  // A build without a version service checks nothing by itself: the switch is shown greyed out,
  // as "Download ..." is without its address.
  PluginMenuEntry autoCheckEntry = Entry(autoCheck.GetName(), kMenuParamToggle, kAutoUpdateCheck_mode);
  autoCheckEntry.enabled = UpdateServiceConfigured();
  std::vector<PluginMenuEntry> entries = {
      Entry("About ...", kMenuAction, kActionAbout),
      separator,
      Entry("Open manual ...", kMenuOpenLink, -1, links.manualPath),
      Entry("Change log ...", kMenuOpenLink, -1, links.changelogPath),
      Entry("Download ...", kMenuOpenLink, -1, links.download),
      separator,
      Entry("Check for update ...", kMenuAction, kActionCheckUpdate),
      autoCheckEntry,
      separator,
      Entry("Open data folder ...", kMenuOpenLink, -1, links.dataFolder),
      separator,
      Entry("Tooltips", kMenuParamToggle, kTooltips_mode),
      separator,
      Entry("Reset GUI scale", kMenuAction, kActionGUIScaleToggle),
      Entry("Set min GUI scale", kMenuAction, kActionGUIScaleMin),
      Entry("GUI scale", kMenuGroup, -1, {}, 0),
  };
  for (const char* item : kScaleItems) entries.push_back(Entry(item, kMenuGroupItem, kActionGUIScaleMenu, {}, 0));
  for (const PluginMenuEntry& entry :
       {separator, Entry("Disable displays", kMenuParamToggle, kDisableDisplayAnimations),
        Entry("Disable meters", kMenuParamToggle, kDisableMeterAnimations),
        Entry("Disable sat response", kMenuParamToggle, kDisableResponseAnimations), separator,
        Entry("Offline oversampling", kMenuParamList, kOSOfflineMode),
        Entry("Smart silence processing", kMenuParamToggle, kSmartSilence_mode),
        Entry("Delta limit", kMenuParamToggle, kDeltaClip_mode)})
    entries.push_back(entry);
  return entries;
}

// The preset menu's view of the plug-in's preset lists.
class FerrolithPresetMenuModel : public PresetMenuModel {
public:
  explicit FerrolithPresetMenuModel(Ferrolith& plug) : mPlug(plug) {}

  // Copies each factory record's name and group on every call, so the menu sees the lists as they
  // are now.
  std::vector<FactoryPreset> FactoryPresets() const override {
    std::vector<FactoryPreset> out;
    for (const iplug::IPreset& record : mPlug.PresetLists().factory) out.push_back({record.name, record.group});
    return out;
  }
  std::vector<std::string> UserPresetNames() const override {
    std::vector<std::string> out;
    for (const iplug::IPreset& record : mPlug.PresetLists().user) out.push_back(record.name);
    return out;
  }
  bool ApplyFactoryPreset(int index) override { return Apply(mPlug.PresetLists().factory, index); }
  bool ApplyUserPreset(int index) override { return Apply(mPlug.PresetLists().user, index); }
  void ResetToDefault() override { mPlug.ApplyPresetRecord(mPlug.PresetLists().defaultRecord, false); }
  // Reads the current preset slot under the plug-in's preset mutex; an index with no slot gives an
  // empty name.
  std::string CurrentPresetName() const override {
    const std::lock_guard lock(mPlug.PresetMutex());
    const iplug::IPreset* slot = mPlug.GetPreset(mPlug.GetCurrentPresetIdx());
    return slot ? slot->name : std::string();
  }

private:
  bool Apply(const std::vector<iplug::IPreset>& list, int index) {
    // An index outside the list returns false and applies nothing.
    if (index < 0 || index >= static_cast<int>(list.size())) return false;
    // A copy: applying may rescan or replace the list the record came from.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const iplug::IPreset record = list[static_cast<size_t>(index)];
    mPlug.ApplyPresetRecord(record, true);
    return true;
  }

  Ferrolith& mPlug;
};

template <typename T>
T* FindControl(IGraphics* ui, int tag) {
  // A null graphics, a missing tag and a control of another type all give null.
  return ui ? dynamic_cast<T*>(ui->FindControlByTag(tag)) : nullptr;
}

} // namespace

IControl* FerrolithEditor::MakePluginMenu(const IRECT& bounds, PictureCache& pictures) {
  // The entry list is built now, so the automatic check switch keeps the enabled state the service
  // had at this moment, not when the menu opens.
  return new ISBInfoMenuOrv(bounds, pictures.Get("filemenu_off"), pictures.Get("filemenu_on"),
                            PluginMenuEntries(*mPlug.GetParam(kAutoUpdateCheck_mode), mLinks), true);
}

IControl* FerrolithEditor::MakePresetMenu(const IRECT& bounds, PictureCache& pictures) {
  IText nameText = mLook.text1;
  // Falls back to Roboto-Regular when the look has no bold font.
  nameText.font = mLook.fontBold ? mLook.fontBold : "Roboto-Regular";
  nameText.size = 16.f;
  nameText.fgColor = ColorFromHex("#b4b7bc", 255);
  nameText.align = EAlign::Center;
  nameText.valign = EVAlign::Middle;
  // The name box, the text inside it and the two step buttons at the right end.
  IBPresetMenuNewOrv::Rects rects;
  rects.whole = bounds;
  // The name box is 184 wide from x 388 and the text is inset 8 on each side. The two 24-wide step
  // buttons start at 572 and 598, 2 apart.
  rects.name = IRECT(388, 8, 572, 32);
  rects.text = IRECT(396, 8, 564, 32);
  rects.prev = IRECT(572, 8, 596, 32);
  rects.next = IRECT(598, 8, 622, 32);
  IBPresetMenuNewOrv::Pictures buttons;
  buttons.prevOff = pictures.Get("button_prev_off");
  buttons.prevOn = pictures.Get("button_prev_on");
  buttons.nextOff = pictures.Get("button_next_off");
  buttons.nextOn = pictures.Get("button_next_on");
  IBPresetMenuNewOrv::Actions actions;
  actions.load = kActionPresetLoad;
  actions.save = kActionPresetSave;
  actions.saveDefault = kActionPresetSaveDefault;
  actions.rescan = kActionPresetRescan;
  // The control takes ownership of the model and gets the data folder and the ovs extension that
  // the drop message names.
  return new IBPresetMenuNewOrv(std::make_unique<FerrolithPresetMenuModel>(mPlug), rects, buttons, nameText,
                                {"Top", "General", "Master", "Drums", "Bass", "Guitar"}, actions,
                                mPlug.Paths().DataFolderPath(), "ovs", 19, true, true);
}

IControl* FerrolithEditor::MakeUpdateIcon(const IRECT& bounds, PictureCache& pictures) {
  return new IBUpdateControlOrv(bounds, pictures.Get("downloadicon_off"), pictures.Get("downloadicon_on"),
                                kActionCheckUpdate, true);
}

// The names callback reads the plug-in's list at each call, so a rescan shows at the next open.
// Both callbacks hold the plug-in by reference, so it must outlive the control.
IControl* MakeClipFileMenu(Ferrolith& plug, const IRECT& bounds, const ISVG& off, const ISVG& on) {
  IVClickFileMenuControlOrv::Actions actions;
  actions.copy = kActionClipCopy;
  actions.paste = kActionClipPaste;
  actions.reset = kActionClipReset;
  actions.load = kActionClipLoad;
  actions.save = kActionClipSave;
  actions.refresh = kActionClipListFiles;
  actions.list = kActionClipLoadListed;
  IVClickFileMenuControlOrv::FileList files;
  files.names = [&plug] {
    std::vector<std::string> names;
    for (const ClipResponseFileEntry& entry : plug.ClipFileList().Entries()) names.push_back(entry.displayName);
    return names;
  };
  // The chosen index is kept in the plug-in's list, where kActionClipLoadListed reads it back
  // through ChosenPath.
  files.setChosenIndex = [&plug](int index) { plug.ClipFileList().SetChosenIndex(index); };
  return new IVClickFileMenuControlOrv(bounds, off, on, actions, std::move(files), "Clip preset menu");
}

void FerrolithEditor::LoadClipFileWithNotice(int stage, const std::string& path) {
  // A negative stage or an empty path returns silently. Only a failed load of a given file reaches
  // the message, which shows the file's display name through SafeMenuText.
  if (stage < 0 || path.empty() || mPlug.LoadClipResponseFile(stage, path)) return;
  // The list was read when the menu opened; the file may have gone since. The settings stay.
  if (IGraphics* ui = mPlug.GetUI())
    ui->ShowMessageBox("Clip preset menu", ("The clip file \"" + SafeMenuText(ClipFileDisplayName(path)) +
                                            "\" could not be loaded: it was moved, deleted or is not a clip file. "
                                            "The clip settings are unchanged.")
                                               .c_str());
}

void FerrolithEditor::LoadPresetFileWithNotice(const std::string& path) {
  // For the shown name, rfind('/') gives npos when there is no slash and npos plus one wraps to 0,
  // so "x/y.ovs" shows "y.ovs" and "y.ovs" is shown whole.
  if (mPlug.LoadPresetFile(path)) return;
  // Chosen or dropped, the file may be anything: say why nothing happened.
  if (IGraphics* ui = mPlug.GetUI())
    ui->ShowMessageBox("Preset menu", ("The file \"" + SafeMenuText(path.substr(path.rfind('/') + 1)) +
                                       "\" could not be loaded: it is not a Ferrolith preset or cannot be read. "
                                       "The settings are unchanged.")
                                          .c_str());
}

// Each command this switch names returns true even when nothing was done for lack of an editor,
// control or path, so OnParameterChange goes no further; any other index returns false.
bool FerrolithEditor::OnMenuAction(int action) {
  IGraphics* ui = mPlug.GetUI();
  switch (action) {
    case kActionAbout:
      // About and the manual update check are only flagged here, and only with an editor;
      // IdleUpdateMenus answers them on the next tick.
      if (ui) mPlug.mAboutRequested = true;
      return true;
    case kActionCheckUpdate:
      if (ui) mPlug.mUpdateCheckRequested = true;
      return true;
    case kActionPresetLoad:
    case kActionPresetSave:
      if (auto* menu = FindControl<IBPresetMenuNewOrv>(ui, kCtrlTagPresetMenu)) {
        // The path comes from the preset menu control; an empty path does nothing.
        const std::string path = menu->ChosenPath();
        if (path.empty()) return true;
        if (action == kActionPresetLoad) LoadPresetFileWithNotice(path);
        else mPlug.SavePresetFile(path);
      }
      return true;
    case kActionPresetSaveDefault:
      if (ui) mPlug.SaveDefaultPreset();
      return true;
    case kActionPresetRescan:
      if (ui) mPlug.RescanUserPresets();
      return true;
    case kActionGUIScaleMenu: {
      const auto* menu = FindControl<ISBInfoMenuOrv>(ui, kCtrlTagPluginMenu);
      if (!menu) return true;
      const iplug::IParam* scale = mPlug.GetParam(kGUIScale);
      const int item = menu->ChosenGroupItem();
      double value = scale->GetDefault();
      // Item 0 takes the minimum, items 1-7 take the table, 8 takes the maximum and anything else
      // takes the default. Item 3, for example, gives 1.75, labelled 175%.
      if (item == 0) value = scale->GetMin();
      else if (item >= 1 && item <= 7) value = kScaleMenuValues[item - 1];
      else if (item == 8) value = scale->GetMax();
      SetGUIScale(value);
      // The editor is resized on the next idle tick.
      mPlug.mResizeRequested = true;
      return true;
    }
    case kActionClipCopy:
      if (const int stage = mPlug.ActiveClipStage(); stage >= 0) mPlug.CopyClipResponse(stage);
      return true;
    case kActionClipPaste:
    case kActionClipReset:
      if (const int stage = mPlug.ActiveClipStage(); stage >= 0) {
        if (action == kActionClipPaste) mPlug.PasteClipResponse(stage);
        else mPlug.ResetClipResponse(stage);
      } else {
        // With no active stage nothing is pasted or reset, but the editor is still refreshed.
        mPlug.UpdateGUI();
      }
      return true;
    case kActionClipLoad:
    case kActionClipSave: {
      const int stage = mPlug.ActiveClipStage();
      if (!ui || stage < 0) return true;
      // The stage is the one active when the command was given, whatever happens meanwhile.
      const bool load = action == kActionClipLoad;
      // The prompt opens in the data folder filtered to clp files; an empty path from it does
      // nothing.
      ui->PromptForFile(
          load ? EFileAction::Open : EFileAction::Save, mPlug.Paths().DataFolderPath().c_str(), "clp",
          [this, stage, load](const std::string& path) {
            if (path.empty()) return;
            if (load) LoadClipFileWithNotice(stage, path);
            else mPlug.SaveClipResponseFile(stage, path);
          },
          kClipFileTypeName);
      return true;
    }
    // Rescans the data folder for clp files into the list the clip file menus read.
    case kActionClipListFiles: mPlug.ScanClipResponseFiles(); return true;
    case kActionClipLoadListed:
      // A stage of -1 is passed on, and LoadClipFileWithNotice then returns quietly.
      if (ui) LoadClipFileWithNotice(mPlug.ActiveClipStage(), mPlug.ClipFileList().ChosenPath());
      return true;
    default: return false;
  }
}

void FerrolithEditor::IdleUpdateMenus(IGraphics& g) {
  // Runs on each idle tick while an editor exists; the about box shows once per request because
  // exchange clears the flag.
  if (mPlug.mAboutRequested.exchange(false)) g.ShowMessageBox("About", mPlug.AboutText().c_str());
  // Told once the editor is open; until then the failure waits in the engine.
  if (mPlug.mEngine.TakePreparationFailure())
    g.ShowMessageBox("Oversampling", "Not enough memory to prepare the oversampling factor or the linear-phase "
                                     "crossover asked for: the previous sound plays on.");
  // The automatic check waits for the network on its own thread; a build without a version
  // service makes none.
  BackgroundUpdateCheck& autoCheck = BackgroundUpdateCheck::Process();
  // The process-wide check starts only with the switch on, none started yet and a service
  // configured.
  if (mPlug.GetParam(kAutoUpdateCheck_mode)->Value() > 0.0 && !autoCheck.Started() && UpdateServiceConfigured())
    autoCheck.StartOnce(CheckWithTheService);
  // Only the first instance to see the automatic result copies it, because exchange sets the taken
  // flag; after that, a manual check's result is not overwritten by it.
  if (const auto result = autoCheck.Result(); result && !sAutoCheckResultTaken.exchange(true))
    sUpdateAvailable = *result == UpdateCheckResult::kUpdateAvailable;
  if (mPlug.mUpdateCheckRequested.exchange(false)) {
    // A manual check runs here, in the idle tick, and its result replaces the flag that every
    // instance reads.
    const UpdateCheckResult result = mPlug.CheckForUpdate();
    sUpdateAvailable = result == UpdateCheckResult::kUpdateAvailable;
    g.ShowMessageBox(kUpdateCheckTitle, UpdateCheckMessage(result));
  }
  if (IControl* icon = g.FindControlByTag(kCtrlTagUpdateIcon)) {
    // The icon is set and redrawn only when its lit state differs from the flag, so each
    // instance's icon catches up with a result found in another.
    const bool lit = icon->GetValue() > 0.0;
    if (lit != sUpdateAvailable) {
      icon->SetValue(sUpdateAvailable ? 1.0 : 0.0);
      icon->SetDirty(true, -1);
    }
  }
}

} // namespace ferrolith

#pragma once
// The preset menu: the current preset's name (shortened to fit; the tooltip carries it whole),
// a menu of the file commands and of every factory and user preset, and previous / next buttons
// that step through all presets (factory presets first, then user presets). Listed presets are
// applied through the plug-in; loading and saving files are the plug-in's work on the actions
// sent, with the path this control holds.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EditorVocabulary.h"
#include "IControl.h"
#include "IPopupMenu.h"
#include "ISVG.h"
#include "ListedMenuItems.h"

namespace ferrolith::editor {

// What the preset menu needs of the plug-in's preset lists.
class PresetMenuModel {
public:
  struct FactoryPreset {
    std::string name;
    int group; // 0..5, or -1 for ungrouped
  };
  virtual ~PresetMenuModel() = default;
  virtual std::vector<FactoryPreset> FactoryPresets() const = 0;
  virtual std::vector<std::string> UserPresetNames() const = 0;
  // Applies a listed record (only the listed parameters change); false when there is none.
  virtual bool ApplyFactoryPreset(int index) = 0;
  virtual bool ApplyUserPreset(int index) = 0;
  // Every parameter back to its declared default.
  virtual void ResetToDefault() = 0;
  virtual std::string CurrentPresetName() const = 0;
};

class IBPresetMenuNewOrv : public IControl {
public:
  static constexpr int kNumGroups = 6;
  static constexpr const char* kTitle = ">> Preset menu <<";
  static constexpr size_t kMaxPathLength = 2048;
  // The file type as the desktop's file chooser names it.
  static constexpr const char* kFileTypeName = "Ferrolith preset";

  struct Pictures {
    ISVG prevOff, prevOn, nextOff, nextOn;
  };
  struct Rects {
    IRECT whole, name, text, prev, next;
  };
  struct Actions {
    int load = -1, save = -1, saveDefault = -1, rescan = -1, afterReset = -1, afterApply = -1;
  };

  IBPresetMenuNewOrv(std::unique_ptr<PresetMenuModel> model, const Rects& rects, const Pictures& pictures,
                     const IText& text, std::array<std::string, kNumGroups> groupNames, const Actions& actions,
                     std::string folder, std::string extension, int maxNameLength, bool highlight, bool buttons);

  void OnInit() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  // Two quick clicks on a button step twice, as two slow ones would.
  void OnMouseDoubleClick(float x, float y, const IMouseMod& mod) override { OnMouseDown(x, y, mod); }
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnDrop(const char* path) override;
  bool TakesDrops() const override { return true; }
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
  void Draw(IGraphics& g) override;

  void BuildMenu();
  // The file chosen in the last prompt or dropped here; empty after a cancelled prompt.
  const std::string& ChosenPath() const { return mChosenPath; }
  int CurrentPosition() const { return mPosition; }
  const IPopupMenu& Menu() const { return mMenu; }
  // The name as drawn: shortened to the maximum name length.
  std::string ShownName() const;

private:
  // Where a preset of this name stands in the combined list (factory presets, then user ones).
  std::optional<int> ListedPosition(const std::string& name) const;
  void Send(int action);
  void ApplyPosition(int position);
  void Step(int direction);
  void Prompt(bool save);

  std::unique_ptr<PresetMenuModel> mModel;
  Rects mRects;
  Pictures mPictures;
  IText mText;
  std::array<std::string, kNumGroups> mGroupNames;
  Actions mActions;
  std::string mFolder, mExtension, mChosenPath;
  int mMaxNameLength;
  bool mHighlight, mButtons;
  int mPosition = 0;
  bool mHoverName = false, mHoverPrev = false, mHoverNext = false;
  bool mPrevPressed = false, mNextPressed = false;

  IPopupMenu mMenu;
  // Item indices of the four commands in the main menu.
  int mLoadItem = -1, mResetItem = -1, mSaveItem = -1, mSaveDefaultItem = -1;
  // Per group 0..5 and for ungrouped presets: the menu holding their items, the item index of
  // the first one, and their factory indices in item order.
  struct FactoryRun {
    const IPopupMenu* menu = nullptr;
    int firstItem = 0;
    std::vector<int> factoryIndices;
  };
  std::array<FactoryRun, kNumGroups + 1> mFactoryRuns;
  ListedMenuItems mUserItems;
};

} // namespace ferrolith::editor

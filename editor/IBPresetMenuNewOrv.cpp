/*
 * Drives the preset selector. A click on the name rescans and builds a popup menu of fixed
 * commands, factory presets sorted into runs by group, and user presets; the previous and next
 * buttons step through one flat list, factory presets first and then user presets, with mPosition
 * as the current entry. Load, save, reset and the follow-up notices reach the plug-in as action
 * tags through OnParameterChange, and a chosen or dropped file's path is stored in mChosenPath
 * before its action is sent.
 */
#include "IBPresetMenuNewOrv.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "EditorVocabulary.h"
#include "IEditorDelegate.h"
#include "IGraphics.h"
#include "MenuText.h"

namespace ferrolith::editor {

namespace {
// White at alpha 16 of 255, drawn behind a hovered arrow button.
constexpr IColor kHighlightColor{16, 255, 255, 255};
constexpr int kSourceUI = 3;
// The run slot after the kNumGroups group slots holds presets whose group is -1.
constexpr size_t kUngrouped = IBPresetMenuNewOrv::kNumGroups;
} // namespace

IBPresetMenuNewOrv::IBPresetMenuNewOrv(std::unique_ptr<PresetMenuModel> model, const Rects& rects,
                                       const Pictures& pictures, const IText& text,
                                       std::array<std::string, kNumGroups> groupNames, const Actions& actions,
                                       std::string folder, std::string extension, int maxNameLength, bool highlight,
                                       bool buttons)
    : IControl(rects.whole), mModel(std::move(model)), mRects(rects), mPictures(pictures), mText(text),
      mGroupNames(std::move(groupNames)), mActions(actions), mFolder(std::move(folder)),
      mExtension(std::move(extension)), mMaxNameLength(maxNameLength), mHighlight(highlight), mButtons(buttons) {}

void IBPresetMenuNewOrv::OnInit() {
  // An editor built again (the window reopened, or the host's own view and back) steps on from
  // the preset the plug-in holds, not from the first one. A user preset is looked for in the
  // data folder as it is now.
  const std::string name = mModel->CurrentPresetName();
  std::optional<int> listed = ListedPosition(name);
  if (!listed && !name.empty()) {
    Send(mActions.rescan);
    listed = ListedPosition(name);
  }
  // A name still unlisted after the rescan, or an empty name, starts stepping from 0.
  mPosition = listed.value_or(0);
}

// Example: with 10 factory presets, the user preset at index 2 sits at position 12; a duplicated
// name gives its first position.
std::optional<int> IBPresetMenuNewOrv::ListedPosition(const std::string& name) const {
  int position = 0;
  for (const PresetMenuModel::FactoryPreset& preset : mModel->FactoryPresets()) {
    if (preset.name == name) return position;
    ++position;
  }
  for (const std::string& user : mModel->UserPresetNames()) {
    if (user == name) return position;
    ++position;
  }
  return std::nullopt;
}

void IBPresetMenuNewOrv::Send(int action) {
  if (action >= 0 && GetDelegate()) GetDelegate()->OnParameterChange(action, kSourceUI, -1);
}

void IBPresetMenuNewOrv::BuildMenu() {
  mMenu.Clear();
  // Cleared so a run left from an earlier build never claims a selection.
  for (FactoryRun& run : mFactoryRuns) run = FactoryRun{};
  mMenu.AddItem(kTitle);
  mMenu.AddSeparator();
  mMenu.AddItem("Load preset ...");
  // Fixed indices: title 0, separator 1, load 2, reset 3, separator 4, save 5, save default 6.
  mLoadItem = 2;
  mMenu.AddItem("Reset to default");
  mResetItem = 3;
  mMenu.AddSeparator();
  mMenu.AddItem("Save preset ...");
  mSaveItem = 5;
  mMenu.AddItem("Save as default");
  mSaveDefaultItem = 6;

  const std::vector<PresetMenuModel::FactoryPreset> factory = mModel->FactoryPresets();
  auto fillRun = [&](IPopupMenu& menu, size_t run, int group) {
    mFactoryRuns[run].menu = &menu;
    // Each run records where it starts inside its own menu, so a choice maps back by subtraction:
    // group 0 follows the seven fixed items and a separator, so it starts at 8.
    mFactoryRuns[run].firstItem = menu.NItems();
    for (size_t i = 0; i < factory.size(); ++i) {
      if (factory[i].group != group) continue;
      menu.AddItem(ElideText(factory[i].name, ListedMenuItems::kMaxNameChars).c_str());
      mFactoryRuns[run].factoryIndices.push_back(static_cast<int>(i));
    }
  };
  auto hasGroup = [&](int group) {
    return std::any_of(factory.begin(), factory.end(), [group](const auto& p) { return p.group == group; });
  };
  // Group 0 lies inline in the main menu, groups 1 to kNumGroups-1 in submenus named from
  // mGroupNames, group -1 under Factory; presets of any other group appear in no run.
  if (hasGroup(0)) {
    mMenu.AddSeparator();
    fillRun(mMenu, 0, 0);
  }
  for (int g = 1; g < kNumGroups; ++g) {
    if (!hasGroup(g)) continue;
    auto sub = std::make_unique<IPopupMenu>();
    fillRun(*sub, static_cast<size_t>(g), g);
    mMenu.AddItem(mGroupNames[static_cast<size_t>(g)].c_str(), std::move(sub));
  }
  if (hasGroup(-1)) {
    mMenu.AddSeparator();
    auto sub = std::make_unique<IPopupMenu>();
    fillRun(*sub, kUngrouped, -1);
    mMenu.AddItem("Factory", std::move(sub));
  }
  const std::vector<std::string> user = mModel->UserPresetNames();
  if (!user.empty()) {
    mMenu.AddSeparator();
    auto sub = std::make_unique<IPopupMenu>();
    mUserItems.Fill(*sub, user);
    mMenu.AddItem("User", std::move(sub));
  } else {
    mUserItems.Fill(mMenu, {});
  }
  // The choice arrives later through OnPopupMenuSelection.
  if (IGraphics* ui = GetUI()) ui->ShowPopupMenu(mMenu, GetRECT(), this, 0);
}

void IBPresetMenuNewOrv::Prompt(bool save) {
  IGraphics* ui = GetUI();
  if (!ui) return;
  mChosenPath.clear();
  const int action = save ? mActions.save : mActions.load;
  ui->PromptForFile(
      save ? EFileAction::Save : EFileAction::Open, mFolder.c_str(), mExtension.c_str(),
      [this, action, save](const std::string& path) {
        // The folder follows the chosen file, so the next prompt opens there; a slash at index 0
        // keeps the old folder.
        mChosenPath = path.substr(0, kMaxPathLength);
        const size_t slash = mChosenPath.rfind('/');
        if (slash != std::string::npos && slash > 0) mFolder = mChosenPath.substr(0, slash);
        Send(action);
        // A load is followed by the apply notice; a save is not.
        if (!save) Send(mActions.afterApply);
        SetDirty(false, -1);
      },
      kFileTypeName);
}

void IBPresetMenuNewOrv::OnPopupMenuSelection(IPopupMenu* menu, int /*valIdx*/) {
  if (!menu) return;
  const int chosen = menu->GetChosenItemIdx();
  if (menu == &mMenu) {
    // Index 0 is the title item; below zero nothing was chosen.
    if (chosen <= 0) return;
    if (chosen == mLoadItem) Prompt(false);
    else if (chosen == mSaveItem) Prompt(true);
    else if (chosen == mResetItem) {
      mModel->ResetToDefault();
      Send(mActions.afterReset);
      Send(mActions.afterApply);
    } else if (chosen == mSaveDefaultItem) Send(mActions.saveDefault);
  }
  // The main menu is checked too, since the group 0 run lives inside it.
  for (const FactoryRun& run : mFactoryRuns) {
    if (run.menu != menu) continue;
    const int k = chosen - run.firstItem;
    if (k < 0 || k >= static_cast<int>(run.factoryIndices.size())) continue;
    ApplyPosition(run.factoryIndices[static_cast<size_t>(k)]);
  }
  const int user = mUserItems.IndexOfChoice(menu);
  // User entries come after all factory presets in the flat list.
  if (user >= 0) ApplyPosition(static_cast<int>(mModel->FactoryPresets().size()) + user);
  SetDirty(false, -1);
}

void IBPresetMenuNewOrv::ApplyPosition(int position) {
  const int factoryCount = static_cast<int>(mModel->FactoryPresets().size());
  const bool applied =
      position < factoryCount ? mModel->ApplyFactoryPreset(position) : mModel->ApplyUserPreset(position - factoryCount);
  // A failed apply keeps the position and sends no notice.
  if (!applied) return;
  mPosition = position;
  Send(mActions.afterApply);
}

void IBPresetMenuNewOrv::Step(int direction) {
  // Counted again each time, since a rescan may change the user list.
  const int count = static_cast<int>(mModel->FactoryPresets().size() + mModel->UserPresetNames().size());
  if (count == 0) {
    mPosition = -1;
    return;
  }
  // Example: a position of -1, left by an empty list, becomes 0 once presets exist.
  const int current = std::clamp(mPosition, 0, count - 1);
  const int next = current + direction;
  // No wrap-around: with 3 presets at position 2, next stays at 2 and applies nothing.
  if (next < 0 || next >= count) {
    mPosition = std::clamp(next, 0, count - 1);
    return;
  }
  ApplyPosition(next);
}

void IBPresetMenuNewOrv::OnMouseDown(float x, float y, const IMouseMod&) {
  mPrevPressed = mNextPressed = false;
  if (mRects.name.Contains(x, y)) {
    // The rescan comes first so the menu lists the user presets in the folder as it is now.
    Send(mActions.rescan);
    SetDirty(false, -1);
    BuildMenu();
    SetDirty(false, -1);
  } else if (mButtons && mRects.prev.Contains(x, y)) {
    Step(-1);
    mPrevPressed = true;
    SetDirty(false, -1);
  } else if (mButtons && mRects.next.Contains(x, y)) {
    Step(+1);
    mNextPressed = true;
    SetDirty(false, -1);
  }
}

void IBPresetMenuNewOrv::OnMouseUp(float, float, const IMouseMod&) {
  mPrevPressed = mNextPressed = false;
  SetDirty(false, -1);
}

void IBPresetMenuNewOrv::OnMouseOver(float x, float y, const IMouseMod& mod) {
  IControl::OnMouseOver(x, y, mod);
  mHoverName = mRects.name.Contains(x, y);
  mHoverPrev = mButtons && mRects.prev.Contains(x, y);
  mHoverNext = mButtons && mRects.next.Contains(x, y);
  SetDirty(false, -1);
}

void IBPresetMenuNewOrv::OnMouseOut() {
  IControl::OnMouseOut();
  mHoverName = mHoverPrev = mHoverNext = mPrevPressed = mNextPressed = false;
  SetDirty(false, -1);
}

void IBPresetMenuNewOrv::OnDrop(const char* path) {
  if (!path || !*path) return;
  mChosenPath = std::string(path).substr(0, kMaxPathLength);
  Send(mActions.load);
  Send(mActions.afterApply);
  // The loaded preset's name shows in the frame that follows the drop.
  SetDirty(false, -1);
}

std::string IBPresetMenuNewOrv::ShownName() const {
  std::string name = mModel->CurrentPresetName();
  // The name is capped at 255 characters before eliding to the shown length.
  if (name.size() > 255) name.resize(255);
  return ElideText(name, mMaxNameLength);
}

void IBPresetMenuNewOrv::Draw(IGraphics& g) {
  if (mButtons) {
    if (mHighlight && mHoverPrev) g.FillRoundRect(kHighlightColor, mRects.prev, 2.f, GetBlend());
    g.DrawSVG(mPrevPressed ? mPictures.prevOn : mPictures.prevOff, mRects.prev, GetBlend());
    if (mHighlight && mHoverNext) g.FillRoundRect(kHighlightColor, mRects.next, 2.f, GetBlend());
    g.DrawSVG(mNextPressed ? mPictures.nextOn : mPictures.nextOff, mRects.next, GetBlend());
  }
  IText text = mText;
  // A hovered name turns white but keeps the text's alpha.
  if (mHoverName) text.fgColor = IColor(text.fgColor.A, 255, 255, 255);
  g.DrawText(text, ShownName().c_str(), mRects.text);
  // The full name, made safe to show (a name read from a file may hold any bytes).
  SetTooltip(("Preset menu: " + SafeMenuText(mModel->CurrentPresetName())).c_str());
}

} // namespace ferrolith::editor

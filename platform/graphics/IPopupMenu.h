#pragma once
// A menu shown inside the editor: items with text, check marks, disabled items, separators and
// sub-menus. The menu handed back on a choice is the (sub-)menu that holds the chosen item.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IPopupMenu {
public:
  class Item {
  public:
    enum Flags { kNoFlags = 0, kDisabled = 1, kChecked = 2, kSeparator = 4, kTitle = 8 };

    Item(const char* text, int flags = kNoFlags, int tag = -1) : mText(text), mFlags(flags), mTag(tag) {}
    Item(const char* text, std::unique_ptr<IPopupMenu> subMenu) : mText(text), mSubMenu(std::move(subMenu)) {}

    const std::string& GetText() const { return mText; }
    int GetTag() const { return mTag; }
    bool GetEnabled() const { return !(mFlags & (kDisabled | kSeparator | kTitle)); }
    bool GetChecked() const { return mFlags & kChecked; }
    bool GetIsSeparator() const { return mFlags & kSeparator; }
    bool GetIsTitle() const { return mFlags & kTitle; }
    IPopupMenu* GetSubmenu() const { return mSubMenu.get(); }
    void SetEnabled(bool enabled) { mFlags = enabled ? (mFlags & ~kDisabled) : (mFlags | kDisabled); }
    void SetChecked(bool checked) { mFlags = checked ? (mFlags | kChecked) : (mFlags & ~kChecked); }

  private:
    std::string mText;
    int mFlags = kNoFlags;
    int mTag = -1;
    std::unique_ptr<IPopupMenu> mSubMenu;
  };

  explicit IPopupMenu(const char* title = "") : mTitle(title) {}

  Item* AddItem(const char* text, int flags = Item::kNoFlags, int tag = -1);
  Item* AddItem(const char* text, std::unique_ptr<IPopupMenu> subMenu);
  void AddSeparator() { AddItem("", Item::kSeparator); }
  void Clear() {
    mItems.clear();
    mChosenItemIdx = -1;
  }

  int NItems() const { return static_cast<int>(mItems.size()); }
  Item* GetItem(int idx) { return idx >= 0 && idx < NItems() ? mItems[static_cast<size_t>(idx)].get() : nullptr; }
  const Item* GetItem(int idx) const {
    return idx >= 0 && idx < NItems() ? mItems[static_cast<size_t>(idx)].get() : nullptr;
  }
  const std::string& GetTitle() const { return mTitle; }
  // Checks the item at `idx` and clears every other check mark of this menu.
  void CheckItemAlone(int idx);

  int GetChosenItemIdx() const { return mChosenItemIdx; }
  void SetChosenItemIdx(int idx) { mChosenItemIdx = idx; }
  const Item* GetChosenItem() const { return GetItem(mChosenItemIdx); }

  // Called with this menu when one of its items is chosen.
  void SetFunction(std::function<void(IPopupMenu*)> func) { mFunc = std::move(func); }
  void ExecFunction() {
    if (mFunc) mFunc(this);
  }

private:
  std::string mTitle;
  std::vector<std::unique_ptr<Item>> mItems;
  int mChosenItemIdx = -1;
  std::function<void(IPopupMenu*)> mFunc;
};

} // namespace iplug::igraphics

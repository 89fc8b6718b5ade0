#pragma once
// Items named from disk (user presets, clip files) placed in a popup menu so that every one
// stays reachable however many there are: up to kMaxItemsPerPanel items go into the menu
// directly; more are split into sub-menus of consecutive items, titled with their range
// ("1 - 20"), nested as deep as needed. Names are made safe and shortened to kMaxNameChars.

#include <string>
#include <vector>

#include "EditorVocabulary.h"
#include "IPopupMenu.h"

namespace ferrolith::editor {

class ListedMenuItems {
public:
  static constexpr int kMaxItemsPerPanel = 20;
  static constexpr int kMaxNameChars = 48;

  // Appends the names to `menu` (items or range sub-menus); forgets any earlier fill.
  void Fill(IPopupMenu& menu, const std::vector<std::string>& names);
  // The list index of the item chosen in `chosenFrom`, or -1 when that menu holds none of
  // these items (or no item of them is chosen).
  int IndexOfChoice(const IPopupMenu* chosenFrom) const;

private:
  void FillRange(IPopupMenu& menu, const std::vector<std::string>& names, int first, int count);

  // A run of consecutive list items placed directly in one menu.
  struct Run {
    const IPopupMenu* menu;
    int firstItem;  // item index of the run's first item in that menu
    int firstIndex; // list index of that item
    int count;
  };
  std::vector<Run> mRuns;
};

} // namespace ferrolith::editor

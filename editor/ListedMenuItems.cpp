/*
 * Places a list of names in a popup menu and maps a chosen item back to its list index. FillRange
 * either adds up to kMaxItemsPerPanel names directly, recording a Run for IndexOfChoice to search,
 * or splits the range into titled sub-menus and recurses. Fill clears the runs first.
 */
#include "ListedMenuItems.h"

#include <algorithm>
#include <memory>

#include "EditorVocabulary.h"
#include "MenuText.h"

namespace ferrolith::editor {

void ListedMenuItems::Fill(IPopupMenu& menu, const std::vector<std::string>& names) {
  mRuns.clear();
  FillRange(menu, names, 0, static_cast<int>(names.size()));
}

void ListedMenuItems::FillRange(IPopupMenu& menu, const std::vector<std::string>& names, int first, int count) {
  if (count <= kMaxItemsPerPanel) {
    mRuns.push_back({&menu, menu.NItems(), first, count});
    for (int i = first; i < first + count; ++i)
      menu.AddItem(ElideText(names[static_cast<size_t>(i)], kMaxNameChars).c_str());
    return;
  }
  // The smallest power of the panel size whose chunks number at most one panel.
  int chunk = kMaxItemsPerPanel;
  while ((count + chunk - 1) / chunk > kMaxItemsPerPanel) chunk *= kMaxItemsPerPanel;
  // With 450 names, chunks of 20 would make 23 sub-menus, so chunk grows to 400. That gives "1 -
  // 400", itself split into twenty sub-menus of 20, and "401 - 450", split into three.
  for (int start = first; start < first + count; start += chunk) {
    const int n = std::min(chunk, first + count - start);
    auto sub = std::make_unique<IPopupMenu>();
    FillRange(*sub, names, start, n);
    const std::string title = std::to_string(start + 1) + " - " + std::to_string(start + n);
    menu.AddItem(title.c_str(), std::move(sub));
  }
}

int ListedMenuItems::IndexOfChoice(const IPopupMenu* chosenFrom) const {
  if (!chosenFrom) return -1;
  const int chosen = chosenFrom->GetChosenItemIdx();
  for (const Run& run : mRuns) {
    if (run.menu != chosenFrom) continue;
    const int offset = chosen - run.firstItem;
    if (offset >= 0 && offset < run.count) return run.firstIndex + offset;
  }
  return -1;
}

} // namespace ferrolith::editor

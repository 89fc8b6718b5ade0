#pragma once
// Reads and drives the in-window popup menu of an open editor as a user would: the items of
// each open panel, and choosing by the texts along a path of sub-menus.

#include <string>
#include <vector>

#include "EditorSession.h"
#include "IPopupMenu.h"

namespace ferrolith_test {

// The texts of a menu's items; separators read "--".
std::vector<std::string> ItemTexts(const iplug::igraphics::IPopupMenu& menu);
// The texts of the checked items.
std::vector<std::string> CheckedTexts(const iplug::igraphics::IPopupMenu& menu);
// The texts of the items shown greyed out (separators and the title aside).
std::vector<std::string> DisabledTexts(const iplug::igraphics::IPopupMenu& menu);
// The menu of the open panel at `depth` (0 the main menu); nullptr when none is open there.
const iplug::igraphics::IPopupMenu* OpenPanel(const EditorSession& editor, size_t depth = 0);
// Rests the pointer on each sub-menu named in `path` and clicks its last item. False when an
// item is missing.
bool Choose(EditorSession& editor, const std::vector<std::string>& path);
// The sub-menu under the item `text` of `menu`, or nullptr.
const iplug::igraphics::IPopupMenu* SubMenu(const iplug::igraphics::IPopupMenu& menu, const std::string& text);
// Clicks the middle of a control's rectangle.
void ClickControl(EditorSession& editor, int tag);

} // namespace ferrolith_test

/*
 * Turns popup menus into lists of item texts and drives the open IPopupMenuControl with pointer
 * events through the session's view. Panels are read by depth from the control's current panel
 * list. Choose therefore rests the pointer on each parent item before it looks up the next depth,
 * which relies on hovering to open that sub-menu panel. ClickControl clicks any control by its
 * tag.
 */
#include "MenuDriver.h"

#include "IGraphics.h"
#include "IPopupMenuControl.h"

namespace ferrolith_test {

using iplug::igraphics::IPopupMenu;
using iplug::igraphics::IPopupMenuControl;

std::vector<std::string> ItemTexts(const IPopupMenu& menu) {
  std::vector<std::string> texts;
  for (int i = 0; i < menu.NItems(); ++i)
    texts.push_back(menu.GetItem(i)->GetIsSeparator() ? "--" : menu.GetItem(i)->GetText());
  return texts;
}

std::vector<std::string> CheckedTexts(const IPopupMenu& menu) {
  std::vector<std::string> texts;
  for (int i = 0; i < menu.NItems(); ++i)
    if (menu.GetItem(i)->GetChecked()) texts.push_back(menu.GetItem(i)->GetText());
  return texts;
}

std::vector<std::string> DisabledTexts(const IPopupMenu& menu) {
  std::vector<std::string> texts;
  for (int i = 0; i < menu.NItems(); ++i) {
    const IPopupMenu::Item& item = *menu.GetItem(i);
    // Titles and separators are left out, so only greyed items that could otherwise be chosen are
    // counted.
    if (!item.GetEnabled() && !item.GetIsSeparator() && !item.GetIsTitle()) texts.push_back(item.GetText());
  }
  return texts;
}

const IPopupMenu* OpenPanel(const EditorSession& editor, size_t depth) {
  const IPopupMenuControl* popup = editor.Graphics().GetPopupMenuControl();
  // Null when there is no popup control or fewer than depth + 1 panels are open.
  if (!popup || popup->GetPanels().size() <= depth) return nullptr;
  return popup->GetPanels()[depth].menu;
}

const IPopupMenu* SubMenu(const IPopupMenu& menu, const std::string& text) {
  for (int i = 0; i < menu.NItems(); ++i)
    if (menu.GetItem(i)->GetText() == text) return menu.GetItem(i)->GetSubmenu();
  return nullptr;
}

bool Choose(EditorSession& editor, const std::vector<std::string>& path) {
  const IPopupMenuControl* popup = editor.Graphics().GetPopupMenuControl();
  for (size_t depth = 0; depth < path.size(); ++depth) {
    if (!popup || popup->GetPanels().size() <= depth) return false;
    const IPopupMenuControl::Panel panel = popup->GetPanels()[depth];
    int found = -1;
    // The first item with a matching text wins, so a duplicate text lower down can never be
    // reached this way.
    for (int i = 0; i < panel.menu->NItems() && found < 0; ++i)
      if (panel.menu->GetItem(i)->GetText() == path[depth]) found = i;
    if (found < 0) return false;
    const auto r = popup->GetItemRect(panel, found);
    // The pointer goes to the centre of the item's rectangle: a move for each parent item, a click
    // for the last item only.
    if (depth + 1 < path.size()) editor.View().MouseMove(r.MW(), r.MH());
    else editor.View().Click(r.MW(), r.MH());
  }
  return true;
}

void ClickControl(EditorSession& editor, int tag) {
  const auto* control = editor.Graphics().FindControlByTag(tag);
  // An unknown tag clicks nothing and reports nothing.
  if (!control) return;
  const auto& r = control->GetRECT();
  editor.View().Click(r.MW(), r.MH());
}

} // namespace ferrolith_test

/*
 * Appends items to a menu and returns pointers that stay valid across later appends, because each
 * item is held by its own unique_ptr.
 */
#include "IPopupMenu.h"

namespace iplug::igraphics {

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, int flags, int tag) {
  mItems.push_back(std::make_unique<Item>(text, flags, tag));
  return mItems.back().get();
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, std::unique_ptr<IPopupMenu> subMenu) {
  mItems.push_back(std::make_unique<Item>(text, std::move(subMenu)));
  return mItems.back().get();
}

void IPopupMenu::CheckItemAlone(int idx) {
  // An out-of-range idx unchecks every item.
  for (int i = 0; i < NItems(); ++i) mItems[static_cast<size_t>(i)]->SetChecked(i == idx);
}

} // namespace iplug::igraphics

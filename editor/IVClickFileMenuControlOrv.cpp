/*
 * Builds the menu afresh on each mouse-down and maps each choice back to an action tag, which Send
 * passes to the delegate as a parameter change. mItemActions runs parallel to the main menu's
 * items, and ListedMenuItems places the file items and recognises their choices. The press and
 * hover flags decide what Draw shows.
 */
#include "IVClickFileMenuControlOrv.h"

#include "EditorVocabulary.h"
#include "IEditorDelegate.h"
#include "IGraphics.h"

namespace ferrolith::editor {

namespace {
constexpr IColor kHoverColor{16, 255, 255, 255};
constexpr int kSourceUI = 3;
} // namespace

IVClickFileMenuControlOrv::IVClickFileMenuControlOrv(const IRECT& bounds, const ISVG& offPicture, const ISVG& onPicture,
                                                     const Actions& actions, FileList files, const char* title)
    : IControl(bounds), mOff(offPicture), mOn(onPicture), mActions(actions), mFiles(std::move(files)),
      mTitle(title ? title : "") {}

void IVClickFileMenuControlOrv::Send(int action) {
  // Nothing is sent for a -1 tag or while the control has no delegate.
  if (action >= 0 && GetDelegate()) GetDelegate()->OnParameterChange(action, kSourceUI, -1);
}

void IVClickFileMenuControlOrv::AddCommand(const char* text, int action) {
  // A command whose tag is -1 gets neither a menu item nor a slot, so mItemActions stays aligned
  // with the menu's items.
  if (action == -1) return;
  mMenu.AddItem(text);
  mItemActions.push_back(action);
}

void IVClickFileMenuControlOrv::OnMouseDown(float, float, const IMouseMod&) {
  SetDirty(false, -1);
  mPressed = true;
  // Refresh goes out before the names are read below, so the listing reflects the folder at this
  // click; it is sent only when a file list is wanted at all.
  if (mActions.list != -1 && mActions.refresh != -1) Send(mActions.refresh);
  mMenu.Clear();
  mItemActions.clear();
  // The title and each separator take a slot holding -1, so choosing them sends nothing. Example:
  // with copy, reset and load set and files listed, the slots are title, separator, Copy, Reset,
  // separator, Load ..., separator, and choosing Reset gives item 3.
  mMenu.AddItem(mTitle.c_str());
  mItemActions.push_back(-1);
  if (mActions.copy != -1 || mActions.paste != -1 || mActions.reset != -1) {
    mMenu.AddSeparator();
    mItemActions.push_back(-1);
    AddCommand("Copy", mActions.copy);
    AddCommand("Paste", mActions.paste);
    AddCommand("Reset", mActions.reset);
  }
  if (mActions.load != -1 || mActions.save != -1 || mActions.refresh != -1) {
    mMenu.AddSeparator();
    mItemActions.push_back(-1);
    AddCommand("Load ...", mActions.load);
    AddCommand("Save ...", mActions.save);
  }
  std::vector<std::string> names;
  if (mActions.list != -1 && mFiles.names) names = mFiles.names();
  if (!names.empty()) {
    mMenu.AddSeparator();
    mItemActions.push_back(-1);
  }
  // The file items (or their range sub-menus) follow; they are told apart by ListedMenuItems.
  mListed.Fill(mMenu, names);
  mMenu.SetChosenItemIdx(-1);
  if (IGraphics* ui = GetUI()) ui->ShowPopupMenu(mMenu, GetRECT(), this, 0);
}

void IVClickFileMenuControlOrv::OnPopupMenuSelection(IPopupMenu* menu, int /*valIdx*/) {
  SetDirty(false, -1);
  if (!menu) return;
  // File choices are checked first because they may come from a range sub-menu rather than mMenu;
  // the index is stored before the list action goes out so the plug-in reads the chosen file.
  const int file = mListed.IndexOfChoice(menu);
  if (file >= 0) {
    if (mFiles.setChosenIndex) mFiles.setChosenIndex(file);
    Send(mActions.list);
    return;
  }
  if (menu != &mMenu) return;
  const int item = menu->GetChosenItemIdx();
  // Indices past the end of mItemActions belong to the file items and are ignored here.
  if (item < 0 || item >= static_cast<int>(mItemActions.size())) return;
  Send(mItemActions[static_cast<size_t>(item)]);
}

void IVClickFileMenuControlOrv::OnMouseUp(float, float, const IMouseMod&) {
  mPressed = false;
  SetDirty(false, -1);
}

void IVClickFileMenuControlOrv::OnMouseOver(float x, float y, const IMouseMod& mod) {
  IControl::OnMouseOver(x, y, mod);
  mHover = true;
  SetDirty(false, -1);
}

void IVClickFileMenuControlOrv::OnMouseOut() {
  IControl::OnMouseOut();
  // Leaving also drops the pressed state, so the off picture returns even if the button is still
  // held.
  mHover = mPressed = false;
  SetDirty(false, -1);
}

void IVClickFileMenuControlOrv::Draw(IGraphics& g) {
  if (mHover) g.FillRoundRect(kHoverColor, GetRECT(), 2.f, GetBlend());
  g.DrawSVG(mPressed ? mOn : mOff, GetRECT(), GetBlend());
}

} // namespace ferrolith::editor

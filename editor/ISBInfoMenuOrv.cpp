/*
 * Builds the plug-in menu from its entry table at every mouse-down and shows it over the icon,
 * recording in a parallel table where each entry landed: its item index in the main menu or the
 * sub-menu holding its items. A selection is matched back through that table, so both must come
 * from the same build. A matched choice toggles or sets a parameter, sends an action through the
 * delegate, or opens a link.
 */
#include "ISBInfoMenuOrv.h"

#include <memory>

#include "EditorVocabulary.h"
#include "IEditorDelegate.h"
#include "IGraphics.h"
#include "IParam.h"
#include "MenuText.h"

namespace ferrolith::editor {

namespace {
constexpr IColor kHighlightColor{16, 255, 255, 255};
constexpr float kHighlightRadius = 2.f;
constexpr int kSourceUI = 3;
} // namespace

ISBInfoMenuOrv::ISBInfoMenuOrv(const IRECT& bounds, const ISVG& offPicture, const ISVG& onPicture,
                               std::vector<PluginMenuEntry> entries, bool highlight)
    : IControl(bounds), mOff(offPicture), mOn(onPicture), mHighlight(highlight), mEntries(std::move(entries)),
      mBuilt(mEntries.size()) {}

IParam* ISBInfoMenuOrv::Param(int paramIdx) const {
  return paramIdx >= 0 && GetDelegate() ? GetDelegate()->GetParamFromUI(paramIdx) : nullptr;
}

void ISBInfoMenuOrv::BuildMenu() {
  mMenu.Clear();
  // Every record is reset, so separators and skipped entries keep index -1 and a null sub-menu and
  // never match a later selection.
  std::fill(mBuilt.begin(), mBuilt.end(), BuiltEntry{});
  // The title is item 0, which ChooseFromMain ignores.
  mMenu.AddItem(kTitle);
  mMenu.AddSeparator();
  for (size_t e = 0; e < mEntries.size(); ++e) {
    const PluginMenuEntry& entry = mEntries[e];
    switch (entry.kind) {
      case kMenuSeparator: mMenu.AddSeparator(); break;
      case kMenuParamToggle: {
        const IParam* param = Param(entry.index);
        IPopupMenu::Item* item = mMenu.AddItem(entry.text.c_str());
        // NItems() - 1 is the index the item just added received, counting the title and
        // separators.
        mBuilt[e].itemIndex = mMenu.NItems() - 1;
        // A switch that cannot act (greyed out) claims nothing with a mark.
        item->SetChecked(entry.enabled && param && param->Int() == 1);
        item->SetEnabled(entry.enabled);
        break;
      }
      case kMenuAction:
      case kMenuOpenLink:
        // A link the build lacks (no web address, no data folder) is shown but cannot be chosen.
        mMenu.AddItem(entry.text.c_str())
            ->SetEnabled(entry.enabled && (entry.kind != kMenuOpenLink || !entry.link.empty()));
        mBuilt[e].itemIndex = mMenu.NItems() - 1;
        break;
      case kMenuParamList: {
        auto sub = std::make_unique<IPopupMenu>();
        if (const IParam* param = Param(entry.index)) {
          for (int j = 0; j < param->NDisplayTexts(); ++j) sub->AddItem(param->GetDisplayTextAtIdx(j));
          if (IPopupMenu::Item* current = sub->GetItem(param->Int())) current->SetChecked(true);
        }
        mBuilt[e].subMenu = sub.get();
        mMenu.AddItem(entry.text.c_str(), std::move(sub))->SetEnabled(entry.enabled);
        break;
      }
      case kMenuGroup: {
        // A header outside 0..255 adds nothing, so its members are never shown.
        if (entry.group < 0 || entry.group >= kMaxGroups) break;
        auto sub = std::make_unique<IPopupMenu>();
        for (size_t k = 0; k < mEntries.size(); ++k) {
          const PluginMenuEntry& member = mEntries[k];
          // Members are found by scanning the whole table, so they may sit anywhere in it;
          // disabled members are left out rather than greyed.
          if (member.kind != kMenuGroupItem || member.group != entry.group || !member.enabled) continue;
          sub->AddItem(member.text.c_str());
          // Every member of a group records the same sub-menu pointer.
          mBuilt[k].subMenu = sub.get();
        }
        mMenu.AddItem(entry.text.c_str(), std::move(sub))->SetEnabled(entry.enabled);
        break;
      }
      default: // group items sit in their header's sub-menu; unknown kinds are skipped
        break;
    }
  }
  // Without graphics the menu is built but not shown.
  if (IGraphics* ui = GetUI()) ui->ShowPopupMenu(mMenu, GetRECT(), this, 0);
}

void ISBInfoMenuOrv::OnPopupMenuSelection(IPopupMenu* menu, int /*valIdx*/) {
  // The control is redrawn whatever the outcome; a null menu means the menu closed without a
  // choice.
  SetValue(0.0, 0);
  SetDirty(false, -1);
  if (!menu) return;
  if (menu == &mMenu) ChooseFromMain(menu->GetChosenItemIdx());
  else ChooseFromSubMenu(*menu);
}

void ISBInfoMenuOrv::ChooseFromMain(int item) {
  // Item 0 is the title and a negative index means no choice.
  if (item <= 0) return;
  for (size_t e = 0; e < mEntries.size(); ++e) {
    if (mBuilt[e].itemIndex != item) continue;
    const PluginMenuEntry& entry = mEntries[e];
    switch (entry.kind) {
      case kMenuOpenLink:
        if (!entry.link.empty()) OpenLink(entry.link);
        break;
      case kMenuAction: SendAction(entry.index); break;
      case kMenuParamToggle:
        // The toggle reads the parameter, not the check mark: 1 becomes 0 and any other value
        // becomes 1.
        if (const IParam* param = Param(entry.index)) SetParamFromMenu(entry.index, param->Int() == 1 ? 0.0 : 1.0);
        break;
      default: break;
    }
    return;
  }
}

void ISBInfoMenuOrv::ChooseFromSubMenu(IPopupMenu& menu) {
  for (size_t e = 0; e < mEntries.size(); ++e) {
    // All group members share one sub-menu, so the first member in table order matches: with
    // members A and B of one group, choosing B records 1 but sends A's action.
    if (mBuilt[e].subMenu != &menu) continue;
    const PluginMenuEntry& entry = mEntries[e];
    const int chosen = menu.GetChosenItemIdx();
    if (entry.kind == kMenuGroupItem && entry.index != -1) {
      mChosenGroupItem = chosen;
      SendAction(entry.index);
    } else if (entry.kind == kMenuParamList && entry.index != -1) {
      SetParamToItem(entry.index, chosen);
    }
    return;
  }
}

void ISBInfoMenuOrv::OpenLink(const std::string& link) {
  IGraphics* ui = GetUI();
  // Said rather than left silent: the usual causes are a desktop without xdg-open, or one whose
  // xdg-open finds no program for the target (it starts, then ends with a failure).
  std::string message = "\"";
  message += SafeMenuText(link);
  message += "\" could not be opened: the desktop's opener (xdg-open) is missing or refused it.";
  // The lambda keeps its own copy of the message, so it can be given to OpenURL as the failure
  // callback and also called here.
  auto failed = [ui, message] {
    if (ui) ui->ShowMessageBox(kOpenFailedTitle, message.c_str());
  };
  // A replaced opener is used instead of the graphics; with neither, the link counts as not
  // started.
  const bool started = mOpenLink ? mOpenLink(link) : ui && ui->OpenURL(link.c_str(), failed);
  if (!started) failed();
}

void ISBInfoMenuOrv::SendAction(int action) {
  if (action >= 0 && GetDelegate()) GetDelegate()->OnParameterChange(action, kSourceUI, -1);
}

void ISBInfoMenuOrv::SetParamFromMenu(int paramIdx, double value) {
  IParam* param = Param(paramIdx);
  // An unchanged value returns early, so choosing the current value informs neither the controls
  // nor the host.
  if (!param || param->Value() == value) return;
  param->Set(value);
  // The other controls are told before the host, both with the normalized value.
  GetDelegate()->SendParameterValueToControls(paramIdx, param->GetNormalized(), true);
  GetDelegate()->SetParameterFromUI(paramIdx, param->GetNormalized());
}

void ISBInfoMenuOrv::SetParamToItem(int paramIdx, int item) {
  const IParam* param = Param(paramIdx);
  // A negative item or the current one does nothing.
  if (!param || item < 0 || param->Int() == item) return;
  SetParamFromMenu(paramIdx, item);
}

void ISBInfoMenuOrv::OnMouseDown(float, float, const IMouseMod&) {
  mPressed = true;
  SetDirty(false, -1);
  BuildMenu();
}

void ISBInfoMenuOrv::OnMouseUp(float, float, const IMouseMod&) {
  mPressed = false;
  SetDirty(false, -1);
}

void ISBInfoMenuOrv::OnMouseOver(float x, float y, const IMouseMod& mod) {
  IControl::OnMouseOver(x, y, mod);
  mHover = true;
  SetDirty(false, -1);
}

void ISBInfoMenuOrv::OnMouseOut() {
  IControl::OnMouseOut();
  // Leaving the icon also ends the press, so it is not left drawn as pressed.
  mHover = mPressed = false;
  SetDirty(false, -1);
}

void ISBInfoMenuOrv::Draw(IGraphics& g) {
  if (mHighlight && mHover) g.FillRoundRect(kHighlightColor, GetRECT(), kHighlightRadius, GetBlend());
  // The on picture shows only while pressed.
  g.DrawSVG(mPressed ? mOn : mOff, GetRECT(), GetBlend());
}

} // namespace ferrolith::editor

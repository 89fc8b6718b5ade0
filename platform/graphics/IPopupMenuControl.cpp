/*
 * Shows IPopupMenu trees inside the editor as a stack of panels, root first and each open sub-menu
 * after its parent. Hovering an item trims deeper panels and may push a sub-menu's panel. A click
 * on an enabled leaf item closes everything, records the choice in the menu holding it, and runs
 * that menu's function before notifying the caller. A click elsewhere, or Escape, dismisses.
 */
#include "IPopupMenuControl.h"

#include <algorithm>

#include "IGraphics.h"

namespace iplug::igraphics {

namespace {
constexpr IColor kPanelColor{250, 246, 246, 246};
constexpr IColor kFrameColor{255, 150, 150, 150};
constexpr IColor kHoverColor{255, 62, 120, 200};
constexpr IColor kDisabledTextColor{255, 150, 150, 150};
constexpr float kPadX = 8.f;
constexpr float kMarkColumn = 18.f;
constexpr float kArrowColumn = 18.f;
constexpr float kSeparatorHeight = 7.f;
} // namespace

IPopupMenuControl::IPopupMenuControl(const IText& text, const IRECT& bounds)
    : IControl(IRECT()), mText(text), mBoundsLimit(bounds) {
  mText.align = EAlign::Near;
  mText.valign = EVAlign::Middle;
  Hide(true);
}

float IPopupMenuControl::ItemHeight(const IPopupMenu::Item& item) const {
  // A 14-point item at scale 1 is (14 + 6) * 1 = 20 points tall; separators keep 7.
  return item.GetIsSeparator() ? kSeparatorHeight : (mText.size + 6.f) * mTextScale;
}

IRECT IPopupMenuControl::PanelRectFor(const IPopupMenu& menu, float x, float y, float minY) const {
  IGraphics& g = *GetUI();
  IText text = mText;
  text.size *= mTextScale;
  float width = 0.f, height = 0.f;
  for (int i = 0; i < menu.NItems(); ++i) {
    IRECT measured;
    width = std::max(width, g.MeasureText(text, menu.GetItem(i)->GetText().c_str(), measured));
    height += ItemHeight(*menu.GetItem(i));
  }
  // Width is the widest text plus the mark and arrow columns and the padding: a widest text of 60
  // gives 60 + 18 + 18 + 16 = 112.
  width += kMarkColumn + kArrowColumn + 2.f * kPadX;
  const IRECT limit = mBoundsLimit.HasArea() ? mBoundsLimit : g.GetBounds();
  // A panel wider than the limit is pinned to the limit's left edge.
  x = std::clamp(x, limit.L, std::max(limit.L, limit.R - width));
  // Below the anchor when it fits, else above it, else pinned to the top.
  if (y + height > limit.B) y = minY - height;
  // Example: limit 0..300, height 100, anchor bottom 250 and top 230: 350 overflows, so y becomes
  // 130 and the panel ends at the anchor's top.
  y = std::clamp(y, limit.T, std::max(limit.T, limit.B - height));
  return {x, y, x + width, y + height};
}

void IPopupMenuControl::Open(IPopupMenu& menu, const IRECT& anchor, IControl* caller, int valIdx) {
  mCaller = caller;
  mValIdx = valIdx;
  menu.SetChosenItemIdx(-1);
  // A menu taller than the editor shrinks its text until it fits.
  const IRECT limit = mBoundsLimit.HasArea() ? mBoundsLimit : GetUI()->GetBounds();
  // Reset before summing, since ItemHeight multiplies by the current scale; separators do not
  // shrink.
  mTextScale = 1.f;
  float needed = 0.f;
  for (int i = 0; i < menu.NItems(); ++i) needed += ItemHeight(*menu.GetItem(i));
  // Example: 500 points needed in 300 gives 300 / 500 * 0.98 = 0.588, never below 0.3.
  if (needed > limit.H()) mTextScale = std::max(0.3f, limit.H() / needed * 0.98f);
  mPanels.clear();
  mPanels.push_back({&menu, PanelRectFor(menu, anchor.L, anchor.B, anchor.T), -1});
  UpdateBounds();
  Hide(false);
}

void IPopupMenuControl::UpdateBounds() {
  IRECT all;
  // The padding covers the frame and the shadow drawn 2 points down and right.
  for (const Panel& p : mPanels) all = all.Union(p.rect.GetPadded(2.f));
  // The old rectangle is dirtied before the bounds change, so the area the menu leaves is redrawn.
  GetUI()->SetRegionDirty(GetRECT());
  SetTargetAndDrawRECTs(all);
}

IRECT IPopupMenuControl::GetItemRect(const Panel& panel, int itemIdx) const {
  float y = panel.rect.T;
  for (int i = 0; i < itemIdx; ++i) y += ItemHeight(*panel.menu->GetItem(i));
  return {panel.rect.L, y, panel.rect.R, y + ItemHeight(*panel.menu->GetItem(itemIdx))};
}

bool IPopupMenuControl::HitItem(float x, float y, size_t& panelIdx, int& itemIdx) const {
  // The deepest panel lies on top.
  for (size_t p = mPanels.size(); p-- > 0;) {
    if (!mPanels[p].rect.Contains(x, y)) continue;
    for (int i = 0; i < mPanels[p].menu->NItems(); ++i) {
      if (GetItemRect(mPanels[p], i).Contains(x, y)) {
        panelIdx = p;
        itemIdx = i;
        return true;
      }
    }
  }
  return false;
}

void IPopupMenuControl::OnMouseOver(float x, float y, const IMouseMod& /*mod*/) {
  size_t p = 0;
  int i = -1;
  if (!HitItem(x, y, p, i)) return;
  Panel& panel = mPanels[p];
  // Moving within an item whose sub-menu is already open changes nothing.
  if (panel.hoverIdx == i && mPanels.size() > p + 1) return;
  panel.hoverIdx = i;
  // Hovering any item closes every panel deeper than its own.
  mPanels.resize(p + 1);
  const IPopupMenu::Item* item = panel.menu->GetItem(i);
  if (item->GetSubmenu() && item->GetEnabled()) {
    const IRECT itemRect = GetItemRect(panel, i);
    // The sub-menu overlaps its parent by 2 points; when it is too tall to fit below the item's
    // top, its bottom meets the item's bottom.
    IRECT sub = PanelRectFor(*item->GetSubmenu(), panel.rect.R - 2.f, itemRect.T, itemRect.B);
    // No room on the right: open on the left of the panel.
    if (sub.L < panel.rect.R - 2.f) sub = sub.GetTranslated(panel.rect.L - sub.W() + 2.f - sub.L, 0.f);
    mPanels.push_back({item->GetSubmenu(), sub, -1});
  }
  UpdateBounds();
}

void IPopupMenuControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  size_t p = 0;
  int i = -1;
  if (!HitItem(x, y, p, i)) {
    Dismiss();
    return;
  }
  IPopupMenu& menu = *mPanels[p].menu;
  const IPopupMenu::Item* item = menu.GetItem(i);
  // Clicks on disabled items, separators and titles leave the menu open.
  if (!item->GetEnabled()) return;
  if (item->GetSubmenu()) {
    mPanels[p].hoverIdx = -1; // reopen it
    OnMouseOver(x, y, mod);
    return;
  }
  Choose(menu, i);
}

bool IPopupMenuControl::OnKeyDown(float /*x*/, float /*y*/, const IKeyPress& key) {
  if (key.key != EKey::Escape) return false;
  Dismiss();
  return true;
}

void IPopupMenuControl::Close() {
  mPanels.clear();
  GetUI()->SetRegionDirty(GetRECT());
  Hide(true);
}

void IPopupMenuControl::Choose(IPopupMenu& menu, int itemIdx) {
  // The caller is cleared and the control closed before the callbacks, so a callback that opens a
  // new menu keeps it open.
  IControl* caller = mCaller;
  mCaller = nullptr;
  Close();
  menu.SetChosenItemIdx(itemIdx);
  menu.ExecFunction();
  if (caller) caller->OnPopupMenuSelection(&menu, mValIdx);
}

void IPopupMenuControl::Dismiss() {
  IControl* caller = mCaller;
  mCaller = nullptr;
  Close();
  // A null menu tells the caller that nothing was chosen.
  if (caller) caller->OnPopupMenuSelection(nullptr, mValIdx);
}

void IPopupMenuControl::Draw(IGraphics& g) {
  IText text = mText;
  text.size *= mTextScale;
  // Later panels are drawn last, so sub-menus cover their parents, matching HitItem's search
  // order.
  for (const Panel& panel : mPanels) {
    g.FillRect(IColor{40, 0, 0, 0}, panel.rect.GetTranslated(2.f, 2.f));
    g.FillRect(kPanelColor, panel.rect);
    g.DrawRect(kFrameColor, panel.rect);
    for (int i = 0; i < panel.menu->NItems(); ++i) {
      const IPopupMenu::Item& item = *panel.menu->GetItem(i);
      const IRECT r = GetItemRect(panel, i);
      if (item.GetIsSeparator()) {
        g.DrawLine(kFrameColor, r.L + kPadX, r.MH(), r.R - kPadX, r.MH());
        continue;
      }
      const bool hover = i == panel.hoverIdx && item.GetEnabled();
      if (hover) g.FillRect(kHoverColor, r);
      IText itemText = text;
      // Titles keep the normal colour although not enabled; hovered enabled items turn white on
      // the hover fill.
      itemText.fgColor = !item.GetEnabled() && !item.GetIsTitle() ? kDisabledTextColor
                         : hover                                  ? COLOR_WHITE
                                                                  : text.fgColor;
      if (item.GetChecked()) {
        const float cx = r.L + kPadX + 5.f, cy = r.MH();
        g.PathMoveTo(cx - 4.f, cy);
        g.PathLineTo(cx - 1.f, cy + 3.5f);
        g.PathLineTo(cx + 5.f, cy - 4.f);
        g.PathStroke(IFillPattern(itemText.fgColor), 1.8f);
      }
      g.DrawText(itemText, item.GetText().c_str(), IRECT(r.L + kPadX + kMarkColumn, r.T, r.R - kArrowColumn, r.B));
      if (item.GetSubmenu()) {
        const float ax = r.R - kPadX - 4.f, ay = r.MH();
        g.PathMoveTo(ax - 3.f, ay - 4.f);
        g.PathLineTo(ax + 2.f, ay);
        g.PathLineTo(ax - 3.f, ay + 4.f);
        g.PathClose();
        g.PathFill(IFillPattern(itemText.fgColor));
      }
    }
  }
}

} // namespace iplug::igraphics

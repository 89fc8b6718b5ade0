#pragma once
// The in-window popup menu: the menu opens below (or above) the caller's rectangle, sub-menus
// open beside their item when the pointer rests on it, and a click chooses an enabled item or,
// outside every panel, dismisses the menu.

#include <vector>

#include "IControl.h"
#include "IPopupMenu.h"

namespace iplug::igraphics {

class IPopupMenuControl : public IControl {
public:
  IPopupMenuControl(const IText& text, const IRECT& bounds);

  void Open(IPopupMenu& menu, const IRECT& anchor, IControl* caller, int valIdx);
  bool IsOpen() const { return !mPanels.empty(); }
  // Closes without a choice; the caller hears OnPopupMenuSelection(nullptr).
  void Dismiss();

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  bool OnKeyDown(float x, float y, const IKeyPress& key) override;
  void Draw(IGraphics& g) override;

  // Panel geometry, for drawing and for tests.
  struct Panel {
    IPopupMenu* menu = nullptr;
    IRECT rect;
    int hoverIdx = -1;
  };
  const std::vector<Panel>& GetPanels() const { return mPanels; }
  IRECT GetItemRect(const Panel& panel, int itemIdx) const;

private:
  IRECT PanelRectFor(const IPopupMenu& menu, float x, float y, float minY) const;
  float ItemHeight(const IPopupMenu::Item& item) const;
  void Choose(IPopupMenu& menu, int itemIdx);
  void Close();
  void UpdateBounds();
  bool HitItem(float x, float y, size_t& panelIdx, int& itemIdx) const;

  IText mText;
  IRECT mBoundsLimit;
  std::vector<Panel> mPanels;
  IControl* mCaller = nullptr;
  int mValIdx = 0;
  float mTextScale = 1.f;
};

} // namespace iplug::igraphics

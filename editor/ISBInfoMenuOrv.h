#pragma once
// The plug-in menu: an icon that opens a menu built afresh from a table of entries at every
// opening, so check marks always show the current parameter values. An entry toggles a switch
// parameter, sets an enumerated parameter from a sub-menu, sends an action, offers an item of a
// group sub-menu (which also sends an action), or opens a link.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "EditorVocabulary.h"
#include "IControl.h"
#include "IPopupMenu.h"
#include "ISVG.h"

namespace ferrolith::editor {

enum PluginMenuEntryKind : int {
  kMenuSeparator = 0,
  kMenuParamToggle = 1,
  kMenuParamList = 2,
  kMenuAction = 3,
  kMenuGroup = 4,
  kMenuGroupItem = 5,
  kMenuOpenLink = 6,
};

struct PluginMenuEntry {
  std::string text;
  int kind = kMenuSeparator;
  bool enabled = true;
  int index = -1;   // parameter (toggle, list) or action tag (action, group item); -1 none
  std::string link; // file, folder or https address (open link)
  int group = -1;   // ties group items to their group header; a header's group is 0..255
};

class ISBInfoMenuOrv : public IControl {
public:
  static constexpr int kMaxGroups = 256;
  static constexpr const char* kTitle = ">> Plugin menu <<";
  // The title of the message that says a link could not be opened.
  static constexpr const char* kOpenFailedTitle = "Could not open";
  // Opens a link, true when it was handed on; the graphics' desktop opener unless replaced.
  using LinkOpener = std::function<bool(const std::string&)>;

  ISBInfoMenuOrv(const IRECT& bounds, const ISVG& offPicture, const ISVG& onPicture,
                 std::vector<PluginMenuEntry> entries, bool highlight);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
  void Draw(IGraphics& g) override;

  // Rebuilds the menu from the entries and opens it over the icon.
  void BuildMenu();
  // Index, within its group sub-menu, of the group item chosen last; -1 before any.
  int ChosenGroupItem() const { return mChosenGroupItem; }
  const IPopupMenu& Menu() const { return mMenu; }
  void SetLinkOpener(LinkOpener opener) { mOpenLink = std::move(opener); }

private:
  struct BuiltEntry {
    int itemIndex = -1;            // in the main menu (toggle, action, link)
    IPopupMenu* subMenu = nullptr; // holding the entry's items (list, group item)
  };

  IParam* Param(int paramIdx) const;
  // Sets the parameter as a user gesture: stored, shown by its controls, host informed.
  void SetParamFromMenu(int paramIdx, double value);
  void SetParamToItem(int paramIdx, int item);
  void ChooseFromMain(int item);
  void ChooseFromSubMenu(IPopupMenu& menu);
  // Opens the link; a failure is told in a message box.
  void OpenLink(const std::string& link);
  void SendAction(int action);

  ISVG mOff, mOn;
  bool mHighlight;
  bool mHover = false, mPressed = false;
  std::vector<PluginMenuEntry> mEntries;
  std::vector<BuiltEntry> mBuilt;
  IPopupMenu mMenu;
  int mChosenGroupItem = -1;
  LinkOpener mOpenLink;
};

} // namespace ferrolith::editor

#pragma once
// The clip file menu of a clip stage: a picture button opening a menu of the stage's clip
// commands (copy, paste, reset, load, save) and one entry per clip file of the data folder.
// The control only sends actions; the plug-in carries them out on the active stage. Before
// each opening it sends the refresh action so the file list is current, and before sending the
// list action it stores the chosen file's index.

#include <functional>
#include <string>
#include <vector>

#include "EditorVocabulary.h"
#include "IControl.h"
#include "IPopupMenu.h"
#include "ISVG.h"
#include "ListedMenuItems.h"

namespace ferrolith::editor {

class IVClickFileMenuControlOrv : public IControl {
public:
  // Action tags; -1 leaves a command out.
  struct Actions {
    int copy = -1, paste = -1, reset = -1, load = -1, save = -1, refresh = -1, list = -1;
  };
  // The file list as the plug-in holds it: display names in list order, and where the chosen
  // entry's index goes.
  struct FileList {
    std::function<std::vector<std::string>()> names;
    std::function<void(int)> setChosenIndex;
  };

  IVClickFileMenuControlOrv(const IRECT& bounds, const ISVG& offPicture, const ISVG& onPicture, const Actions& actions,
                            FileList files, const char* title);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
  void Draw(IGraphics& g) override;

  const IPopupMenu& Menu() const { return mMenu; }

private:
  void AddCommand(const char* text, int action);
  void Send(int action);

  ISVG mOff, mOn;
  Actions mActions;
  FileList mFiles;
  std::string mTitle;
  IPopupMenu mMenu;
  std::vector<int> mItemActions; // per main-menu item: its action, or -1
  ListedMenuItems mListed;
  bool mHover = false, mPressed = false;
};

} // namespace ferrolith::editor

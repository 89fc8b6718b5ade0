#pragma once
// In-window modal dialogs: a message box with OK (and Cancel), and a file prompt that edits a
// path. While one is open it takes every mouse and key event of the editor.

#include <functional>
#include <string>
#include <vector>

#include "IControl.h"
#include "TextEditBuffer.h"

namespace iplug::igraphics {

enum class EMsgBoxType;
enum class EMsgBoxResult;
enum class EFileAction;

class IDialogControl : public IControl {
public:
  IDialogControl();

  void ShowMessage(const char* title, const char* text, EMsgBoxType type, std::function<void(EMsgBoxResult)> done);
  void ShowFilePrompt(EFileAction action, const std::string& directory, const std::string& extension,
                      std::function<void(const std::string&)> done);
  bool IsOpen() const { return mKind != EKind::None; }
  const std::string& GetTitle() const { return mTitle; }
  const std::string& GetPathText() const { return mPath.Text(); }

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  bool OnKeyDown(float x, float y, const IKeyPress& key) override;
  void Draw(IGraphics& g) override;

  // Button rectangles: OK, then Cancel (empty when not shown).
  IRECT OKButtonRect() const;
  IRECT CancelButtonRect() const;

private:
  enum class EKind { None, Message, File };
  void Place();
  void Finish(bool ok);
  IRECT PathFieldRect() const;
  IRECT PanelRect() const;
  std::vector<std::string> BodyLines(float panelWidth) const;

  EKind mKind = EKind::None;
  bool mHasCancel = false;
  std::string mTitle, mText;
  std::string mExtension; // added to a typed name without one: for files to open only
  TextEditBuffer mPath;
  std::function<void(EMsgBoxResult)> mMessageDone;
  std::function<void(const std::string&)> mFileDone;
};

} // namespace iplug::igraphics

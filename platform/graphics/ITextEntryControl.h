#pragma once
// The in-window text entry: edits a text over a control's rectangle; Return or a click outside
// hands the text to the control, Escape drops it.

#include "IControl.h"
#include "TextEditBuffer.h"

namespace iplug::igraphics {

class ITextEntryControl : public IControl {
public:
  ITextEntryControl();

  void Begin(IControl& caller, const IText& text, const IRECT& bounds, const char* str, int valIdx);
  bool IsActive() const { return mCaller != nullptr; }
  // Ends the entry; with commit the caller hears OnTextEntryCompletion.
  void End(bool commit);
  const std::string& GetEditText() const { return mBuffer.Text(); }

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  bool OnKeyDown(float x, float y, const IKeyPress& key) override;
  void Draw(IGraphics& g) override;

private:
  IControl* mCaller = nullptr;
  int mValIdx = 0;
  IText mText;
  TextEditBuffer mBuffer;
};

} // namespace iplug::igraphics

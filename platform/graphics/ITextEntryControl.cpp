/*
 * Shows an editable line over a caller's rectangle and hands the result back once. Begin stores
 * the caller, value index and style, then shows the control. Key presses go to a TextEditBuffer,
 * and its result decides whether the entry ends with or without a commit, or is redrawn. End hides
 * the control and calls the caller only on commit.
 */
#include "ITextEntryControl.h"

#include <algorithm>

#include "IGraphics.h"

namespace iplug::igraphics {

ITextEntryControl::ITextEntryControl() : IControl(IRECT()) { Hide(true); }

void ITextEntryControl::Begin(IControl& caller, const IText& text, const IRECT& bounds, const char* str, int valIdx) {
  mCaller = &caller;
  mValIdx = valIdx;
  mText = text;
  // A null string starts an empty entry, with the caret at its end.
  mBuffer.Set(str ? str : "");
  SetTargetAndDrawRECTs(bounds);
  Hide(false);
}

void ITextEntryControl::End(bool commit) {
  // The caller is cleared before its callback, so IsActive is already false while
  // OnTextEntryCompletion runs.
  IControl* caller = mCaller;
  mCaller = nullptr;
  Hide(true);
  if (commit && caller) caller->OnTextEntryCompletion(mBuffer.Text().c_str(), mValIdx);
}

void ITextEntryControl::OnMouseDown(float x, float y, const IMouseMod& /*mod*/) {
  if (!GetRECT().Contains(x, y)) End(true);
}

bool ITextEntryControl::OnKeyDown(float /*x*/, float /*y*/, const IKeyPress& key) {
  switch (mBuffer.OnKey(key)) {
    case TextEditBuffer::EResult::Commit: End(true); return true;
    case TextEditBuffer::EResult::Cancel: End(false); return true;
    case TextEditBuffer::EResult::Edited: SetDirty(false); return true;
    case TextEditBuffer::EResult::Ignored: return false;
  }
  return false;
}

void ITextEntryControl::Draw(IGraphics& g) {
  const IRECT& r = GetRECT();
  g.FillRect(mText.textEntryBGColor, r);
  IText style = mText;
  style.fgColor = mText.textEntryFGColor;
  style.align = EAlign::Near;
  style.fitted = false;
  const IRECT inner(r.L + 2.f, r.T, r.R - 2.f, r.B);
  g.PathClipRegion(r);
  // The caret after the text before it; a text longer than the field scrolls to keep it in view.
  IRECT before = inner;
  const float caretOffset = g.MeasureText(style, GetEditText().substr(0, mBuffer.Caret()).c_str(), before);
  // Example: with a field 100 wide and the text before the caret 130 wide, scroll is 30, so the
  // caret lands on the field's right edge.
  const float scroll = std::max(0.f, caretOffset - inner.W());
  g.DrawText(style, GetEditText().c_str(), IRECT(inner.L - scroll, inner.T, inner.R, inner.B));
  const float caretX = inner.L - scroll + caretOffset;
  g.DrawLine(mText.textEntryFGColor, caretX, r.T + 2.f, caretX, r.B - 2.f);
}

} // namespace iplug::igraphics

#pragma once
// A single line of UTF-8 text with a caret, edited by key presses: the shared core of the
// in-window text entry and the file prompt.

#include <string>

#include "IGraphicsStructs.h"

namespace iplug::igraphics {

class TextEditBuffer {
public:
  enum class EResult { Edited, Commit, Cancel, Ignored };

  void Set(const std::string& text);
  const std::string& Text() const { return mText; }
  // Caret position as a byte offset, always on a character boundary.
  size_t Caret() const { return mCaret; }
  EResult OnKey(const IKeyPress& key);

private:
  size_t PrevBoundary(size_t pos) const;
  size_t NextBoundary(size_t pos) const;

  std::string mText;
  size_t mCaret = 0;
};

} // namespace iplug::igraphics

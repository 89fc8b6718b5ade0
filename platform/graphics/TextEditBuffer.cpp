/*
 * Edits a UTF-8 line by key, moving the caret and deleting by whole characters so the caret never
 * lands inside a multi-byte sequence; Return and Escape only report Commit or Cancel.
 */
#include "TextEditBuffer.h"

namespace iplug::igraphics {

namespace {
// Continuation bytes have the form 10xxxxxx.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
} // namespace

void TextEditBuffer::Set(const std::string& text) {
  mText = text;
  mCaret = mText.size();
}

// Example: in "aé" (bytes 61 C3 A9) with the caret at 3, the step back skips A9 and stops on C3 at
// 1.
size_t TextEditBuffer::PrevBoundary(size_t pos) const {
  if (pos == 0) return 0;
  do {
    --pos;
  } while (pos > 0 && IsContinuationByte(mText[pos]));
  return pos;
}

size_t TextEditBuffer::NextBoundary(size_t pos) const {
  if (pos >= mText.size()) return mText.size();
  do {
    ++pos;
  } while (pos < mText.size() && IsContinuationByte(mText[pos]));
  return pos;
}

TextEditBuffer::EResult TextEditBuffer::OnKey(const IKeyPress& key) {
  switch (key.key) {
    case EKey::Return: return EResult::Commit;
    case EKey::Escape: return EResult::Cancel;
    case EKey::Backspace: {
      // At the start of the text nothing is erased, yet the result is still Edited.
      const size_t from = PrevBoundary(mCaret);
      mText.erase(from, mCaret - from);
      mCaret = from;
      return EResult::Edited;
    }
    // At the end, NextBoundary returns the size, so nothing is erased.
    case EKey::Delete: mText.erase(mCaret, NextBoundary(mCaret) - mCaret); return EResult::Edited;
    case EKey::Left: mCaret = PrevBoundary(mCaret); return EResult::Edited;
    case EKey::Right: mCaret = NextBoundary(mCaret); return EResult::Edited;
    case EKey::Home: mCaret = 0; return EResult::Edited;
    case EKey::End: mCaret = mText.size(); return EResult::Edited;
    case EKey::None: {
      // Printable characters only: control codes never enter the text.
      std::string typed;
      for (char c : key.utf8)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) typed += c;
      if (typed.empty()) return EResult::Ignored;
      mText.insert(mCaret, typed);
      mCaret += typed.size();
      return EResult::Edited;
    }
    default: return EResult::Ignored;
  }
}

} // namespace iplug::igraphics

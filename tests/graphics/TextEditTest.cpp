// Line editing of the in-window text fields.

#include <gtest/gtest.h>

#include "TextEditBuffer.h"

using namespace iplug::igraphics;

// Text is UTF-8, and each edit moves over whole characters, never parts of one.
TEST(TextEditBuffer, EditsByCharacterNotByByte) {
  TextEditBuffer b;
  b.Set("Gain \xC3\xA4");
  // The caret counts bytes and starts at the end after Set.
  EXPECT_EQ(b.Caret(), b.Text().size());
  // Backspace removes every byte of the last character.
  b.OnKey({EKey::Backspace});
  EXPECT_EQ(b.Text(), "Gain ");
  b.OnKey({EKey::None, "\xE2\x82\xAC"});
  b.OnKey({EKey::Left});
  b.OnKey({EKey::Left});
  // Two Lefts step back over the inserted multi-byte character, then the space, and stop at byte
  // 4.
  EXPECT_EQ(b.Caret(), 4u);
  b.OnKey({EKey::Delete});
  EXPECT_EQ(b.Text(), "Gain\xE2\x82\xAC");
  b.OnKey({EKey::End});
  b.OnKey({EKey::Right});
  EXPECT_EQ(b.Caret(), b.Text().size());
}

TEST(TextEditBuffer, ControlCharactersNeverEnterAndKeysReportTheirOutcome) {
  TextEditBuffer b;
  // The tab and escape bytes are dropped and the rest is inserted, so the result is Edited.
  EXPECT_EQ(b.OnKey({EKey::None, "a\tb\x1b"}), TextEditBuffer::EResult::Edited);
  EXPECT_EQ(b.Text(), "ab");
  // A newline alone leaves nothing to insert, so the result is Ignored.
  EXPECT_EQ(b.OnKey({EKey::None, "\n"}), TextEditBuffer::EResult::Ignored);
  EXPECT_EQ(b.OnKey({EKey::Return}), TextEditBuffer::EResult::Commit);
  EXPECT_EQ(b.OnKey({EKey::Escape}), TextEditBuffer::EResult::Cancel);
  EXPECT_EQ(b.OnKey({EKey::Tab}), TextEditBuffer::EResult::Ignored);
  b.OnKey({EKey::Home});
  // At the start there is nothing to remove, yet the result is still Edited and the text is
  // unchanged.
  EXPECT_EQ(b.OnKey({EKey::Backspace}), TextEditBuffer::EResult::Edited);
  EXPECT_EQ(b.Text(), "ab");
}

#pragma once
// Texts that come from disk (file names, preset names) made safe to show: any bytes in, valid
// UTF-8 without control characters out, shortened in the middle to a number of characters.

#include "EditorVocabulary.h"
#include <string>
#include <string_view>

namespace ferrolith::editor {

// Keeps well-formed UTF-8 sequences and replaces every other byte, and every control character,
// by "?".
std::string SafeMenuText(std::string_view bytes);

// Number of characters (UTF-8 sequences) of a safe text.
int CountChars(std::string_view safeText);

// When maxChars is greater than 6 and the text has maxChars or more characters: its first
// maxChars / 2 - 2 characters, " ... " and its last maxChars - maxChars / 2 - 3 characters,
// maxChars characters in all; otherwise the text unchanged. Counts characters, not bytes, so a
// cut never splits a character. The text is made safe first.
std::string ElideText(std::string_view text, int maxChars);

} // namespace ferrolith::editor

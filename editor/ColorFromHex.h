#pragma once
// Reads a colour written as one leading character (normally '#') and hexadecimal digits.

#include "EditorVocabulary.h"
#include "IGraphicsStructs.h"

namespace ferrolith::editor {

// Never fails: text without hexadecimal digits gives black with the given alpha.
IColor ColorFromHex(const char* text, int alpha);

} // namespace ferrolith::editor

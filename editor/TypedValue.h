#pragma once
// What a user typed for a parameter: one of its display texts, or a number in its units that may
// be followed by the unit ("-6", "-6 dB", "250Hz"). Empty, non-finite and unparsable text is
// refused; an accepted value is brought into the parameter's range.

#include "EditorVocabulary.h"
#include <string_view>

namespace iplug {
class IParam;
}

namespace ferrolith::editor {

// The plain value, or false when the text is refused.
bool ReadTypedValue(const IParam& param, std::string_view text, double& plain);

} // namespace ferrolith::editor

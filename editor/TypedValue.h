#pragma once
// A parameter's value as text, both ways. Read: one of its display texts, or a number in its
// units that may be followed by the unit ("-6", "-6 dB", "250Hz"); empty, non-finite and
// unparsable text is refused and an accepted value is brought into the parameter's range.
// Shown: the display text of a listed value, otherwise the number with its unit.

#include <string>
#include <string_view>

#include "EditorVocabulary.h"

namespace iplug {
class IParam;
}

namespace ferrolith::editor {

// The plain value, or false when the text is refused.
bool ReadTypedValue(const IParam& param, std::string_view text, double& plain);

// The text a control shows for the plain value; withUnit false leaves the unit off.
std::string ShownValueText(const IParam& param, double plain, bool withUnit = true);

} // namespace ferrolith::editor

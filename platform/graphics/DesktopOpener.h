#pragma once
// Opens web addresses and files with the desktop's opener (xdg-open), started directly with an
// argument vector: no shell ever sees the text.

#include <string>

namespace iplug::igraphics {

// True for an https address or an absolute path that exists; both free of control characters.
bool IsOpenableTarget(const std::string& target);
// Starts the opener for an openable target without waiting for it; false when refused or when
// no opener could be started.
bool OpenWithDesktop(const std::string& target);

} // namespace iplug::igraphics

#pragma once
// Finds a program by name in a PATH-style list of folders, so it can be started by its absolute
// path with an argument vector (no shell involved).

#include <string>

namespace iplug::desktop {

// The first executable `name` in the absolute folders of `searchPath` (relative entries are
// skipped: they would depend on the host's working folder). Empty when there is none.
std::string FindProgramOnPath(const std::string& name, const std::string& searchPath);
// The process's PATH, or the usual folders when it is unset.
std::string ProcessSearchPath();

} // namespace iplug::desktop

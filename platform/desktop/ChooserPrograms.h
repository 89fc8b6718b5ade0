#pragma once
// The chooser programs tried when no desktop portal answers: zenity (GNOME and most desktops)
// and kdialog (KDE). Each is started by absolute path with an argument vector.

#include <atomic>
#include <string>
#include <vector>

#include "FileChooserTypes.h"

namespace iplug::desktop {

// The argument vectors (program path first) that ask each program for the request.
std::vector<std::string> ZenityArguments(const std::string& program, const FileChooserRequest& request);
std::vector<std::string> KdialogArguments(const std::string& program, const FileChooserRequest& request);
// Asks the first chooser program found in `searchPath`; Unavailable when none is there or none
// could be started.
ChooserAnswer AskChooserProgram(const std::string& searchPath, const FileChooserRequest& request,
                                const std::atomic<bool>& abandon);
// True when `searchPath` holds one of the chooser programs.
bool HasChooserProgram(const std::string& searchPath);

} // namespace iplug::desktop

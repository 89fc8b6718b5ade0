#pragma once
// The name a file is saved under. Desktop save dialogs add the file type's extension to a name
// typed without it; zenity, kdialog and some portals return the name as typed, and a file saved
// as "MyTest" would then be hidden by the type's own filter and missing from every list of that
// type. Every way of choosing a file to save goes through here.

#include <string>

namespace iplug::desktop {

// `path` with "." + `extension` added unless its file name already ends in it (exactly, as the
// filters and lists match it). A name ending in a lone dot takes the extension after that dot.
// An empty path, an empty extension or a path naming a folder ("/") come back unchanged.
std::string WithSaveExtension(const std::string& path, const std::string& extension);

} // namespace iplug::desktop

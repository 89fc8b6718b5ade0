#pragma once
// Reading, writing and listing the user's files (clip files, presets): a failed save never
// damages the file it replaces, and a load sees the whole file before using any of it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolith {

// Writes `contents` to a new file in the target's folder and renames it over `path`. A symbolic
// link at `path` is replaced, not followed. False on any error (open, write, flush, close or
// rename); the old file is then untouched and the temporary file removed.
bool WriteFileReplacing(const std::string& path, std::string_view contents);

// The whole contents of the regular file at `path`, or nothing when it cannot be opened, is not
// a regular file (a folder, a pipe, a device) or holds more than `maxBytes` bytes.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes);

// The names of the visible regular files in `folder` (symbolic links to regular files count),
// in plain byte order whatever the locale. Hidden names (beginning with a point) are left out:
// they cover "." and "..", and the temporary files of a save in progress. Empty when the folder
// cannot be listed.
std::vector<std::string> VisibleRegularFiles(const std::string& folder);

} // namespace ferrolith

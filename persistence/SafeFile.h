#pragma once
// Whole-file reading and writing for the user's files (clip files, presets), so that a failed
// save never damages the file it replaces and a load sees the whole file before using any of it.

#include <optional>
#include <string>
#include <string_view>

// Writes `contents` to a new file in the target's folder and renames it over `path`. A symbolic
// link at `path` is replaced, not followed. False on any error (open, write, flush, close or
// rename); the old file is then untouched and the temporary file removed.
bool WriteFileReplacing(const std::string& path, std::string_view contents);

// The whole contents of the regular file at `path`, or nothing when it cannot be opened, is not
// a regular file (a folder, a pipe, a device) or holds more than `maxBytes` bytes.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes);

#pragma once
// Reading and writing clip-response files on disk. Choosing the file (the editor's prompts) and
// applying the values to the parameters are the caller's part.

#include <optional>
#include <string>

#include "ClipResponseFile.h"

namespace ferrolith {

// Saves the values as a clip file at `path`, replacing any file there only when the new one was
// written completely. False on any failure.
bool WriteClipResponseFile(const std::string& path, const ClipResponseValues& values,
                           const ClipFileFormat& format = {});

// The values of the clip file at `path`, or nothing when the file is missing, unreadable, too
// large or not a valid clip file (see DecodeClipResponseFile); the caller then changes nothing.
std::optional<ClipResponseValues> ReadClipResponseFile(const std::string& path, const ClipFileFormat& format = {});

} // namespace ferrolith

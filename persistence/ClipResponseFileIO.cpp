/*
 * Connects the clip record format to the disk: writing encodes the values and hands the text to
 * the replacing write, and reading caps the file at one record's text before decoding it.
 */
#include "ClipResponseFileIO.h"

#include "SafeFile.h"

namespace ferrolith {

bool WriteClipResponseFile(const std::string& path, const ClipResponseValues& values, const ClipFileFormat& format) {
  return WriteFileReplacing(path, EncodeClipResponseFile(values, format));
}

std::optional<ClipResponseValues> ReadClipResponseFile(const std::string& path, const ClipFileFormat& format) {
  const auto text = ReadWholeFile(path, kClipFileMaxBytes);
  if (!text) return std::nullopt;
  return DecodeClipResponseFile(*text, format);
}

} // namespace ferrolith

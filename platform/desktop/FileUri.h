#pragma once
// Local paths from file URIs, as the desktop portal answers and as text/uri-list drops carry.

#include <optional>
#include <string>
#include <string_view>

namespace iplug::desktop {

// The local path of a "file:" URI ("file:///a%20b" or "file://localhost/a%20b"), percent escapes
// decoded. Nothing for another scheme, another host, a relative path, or a decoded path holding
// a NUL byte.
std::optional<std::string> PathFromFileUri(std::string_view uri);
// The path of the first file URI in a text/uri-list (lines ended by CR LF; lines starting with
// '#' are comments). Nothing when the list names no local file.
std::optional<std::string> FirstPathInUriList(std::string_view list);

} // namespace iplug::desktop

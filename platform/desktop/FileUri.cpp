/*
 * Turns file URIs into local paths. PathFromFileUri checks the scheme without regard to case,
 * accepts only an empty or "localhost" host and percent-decodes the rest. FirstPathInUriList walks
 * a uri-list line by line and returns the first line that yields a path.
 */
#include "FileUri.h"

namespace iplug::desktop {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (a != prefix[i]) return false;
  }
  return true;
}

} // namespace

std::optional<std::string> PathFromFileUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!StartsWithNoCase(uri, kScheme)) return std::nullopt;
  std::string_view rest = uri.substr(kScheme.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  rest = rest.substr(slash);
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // A '%' needs two more characters: "/a%4" has only one after it and is refused.
    if (i + 2 >= rest.size()) return std::nullopt;
    const int hi = HexDigit(rest[i + 1]), lo = HexDigit(rest[i + 2]);
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
    // Two hex digits form one byte, so "%20" gives 2*16+0 = 32, a space.
    path += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return path;
}

std::optional<std::string> FirstPathInUriList(std::string_view list) {
  while (!list.empty()) {
    const size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    if (auto path = PathFromFileUri(line)) return path;
  }
  return std::nullopt;
}

} // namespace iplug::desktop

#include "XMLShapeGuard.h"

namespace ferrolith {

namespace {

bool StartsWith(std::string_view text, size_t pos, std::string_view prefix) {
  return text.substr(pos, prefix.size()) == prefix;
}

bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

// Skips a construct that ends with `terminator`; no '<' may appear inside it, so that a parser
// that ends the construct earlier (TinyXML ends a declaration at its first '>') cannot find a
// hidden tag in it. Returns the position after the terminator, or npos.
size_t SkipPast(std::string_view text, size_t from, std::string_view terminator, bool allowAngles) {
  const size_t end = text.find(terminator, from);
  if (end == std::string_view::npos) return end;
  if (!allowAngles && text.substr(from, end - from).find_first_of("<>") != std::string_view::npos)
    return std::string_view::npos;
  return end + terminator.size();
}

// Scans a start tag from the '<' at `pos`. Quoted attribute values may hold anything but '<'.
// Returns the position after the closing '>', or npos; sets `isEmpty` for "/>".
size_t ScanStartTag(std::string_view text, size_t pos, bool& isEmpty) {
  size_t i = pos + 1;
  if (i >= text.size() || !IsNameStart(text[i])) return std::string_view::npos;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const size_t close = text.find(c, i + 1);
      if (close == std::string_view::npos) return close;
      if (text.substr(i + 1, close - i - 1).find('<') != std::string_view::npos) return std::string_view::npos;
      i = close + 1;
      continue;
    }
    if (c == '<') return std::string_view::npos;
    if (c == '>') {
      isEmpty = text[i - 1] == '/';
      return i + 1;
    }
    ++i;
  }
  return std::string_view::npos;
}

// Scans an end tag from the "</" at `pos`: a name and blanks only.
size_t ScanEndTag(std::string_view text, size_t pos) {
  const size_t close = text.find('>', pos + 2);
  if (close == std::string_view::npos) return close;
  if (text.substr(pos + 2, close - pos - 2).find_first_of("<\"'/") != std::string_view::npos)
    return std::string_view::npos;
  return close + 1;
}

} // namespace

bool IsWithinXMLBounds(std::string_view text, const XMLShapeLimits& limits) {
  if (text.size() > limits.maxBytes) return false;
  int depth = 0;
  int elements = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    if (StartsWith(text, i, "<!--")) {
      i = SkipPast(text, i + 4, "-->", true);
    } else if (StartsWith(text, i, "<![CDATA[")) {
      i = SkipPast(text, i + 9, "]]>", true);
    } else if (StartsWith(text, i, "<?")) {
      i = SkipPast(text, i + 2, "?>", false);
    } else if (StartsWith(text, i, "<!")) {
      return false;
    } else if (StartsWith(text, i, "</")) {
      if (--depth < 0) return false;
      i = ScanEndTag(text, i);
    } else {
      bool isEmpty = false;
      i = ScanStartTag(text, i, isEmpty);
      if (++elements > limits.maxElements) return false;
      if (!isEmpty && ++depth > limits.maxDepth) return false;
    }
    if (i == std::string_view::npos) return false;
  }
  return depth == 0;
}

} // namespace ferrolith

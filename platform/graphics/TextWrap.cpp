#include "TextWrap.h"

namespace iplug::igraphics {

namespace {

// Length in bytes of the UTF-8 character that starts with `lead`.
size_t CharLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Breaks one paragraph (no line breaks in it) into `lines`.
void WrapParagraph(const std::string& paragraph, float maxWidth,
                   const std::function<float(const std::string&)>& measure, std::vector<std::string>& lines) {
  std::string line;
  size_t pos = 0;
  while (pos <= paragraph.size()) {
    const size_t space = paragraph.find(' ', pos);
    const size_t end = space == std::string::npos ? paragraph.size() : space;
    std::string word = paragraph.substr(pos, end - pos);
    pos = end + 1;
    const std::string joined = line.empty() ? word : line + " " + word;
    if (line.empty() || measure(joined) <= maxWidth) {
      line = joined;
    } else {
      lines.push_back(line);
      line = word;
    }
    // A word too wide for any line goes on in pieces as wide as a line allows.
    while (measure(line) > maxWidth) {
      std::string piece;
      size_t at = 0;
      while (at < line.size()) {
        const size_t n = CharLength(static_cast<unsigned char>(line[at]));
        if (!piece.empty() && measure(piece + line.substr(at, n)) > maxWidth) break;
        piece += line.substr(at, n);
        at += n;
      }
      if (at >= line.size()) break;
      // A path breaks after the last of its slashes that fits, so its parts stay whole.
      const size_t slash = piece.find_last_of('/');
      if (slash != std::string::npos && slash > 0 && slash + 1 < piece.size()) {
        at = slash + 1;
        piece.erase(at);
      }
      lines.push_back(piece);
      line.erase(0, at);
    }
  }
  lines.push_back(line);
}

} // namespace

std::vector<std::string> WrapText(const std::string& text, float maxWidth,
                                  const std::function<float(const std::string&)>& measure) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t br = text.find('\n', start);
    std::string paragraph = text.substr(start, br == std::string::npos ? std::string::npos : br - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    WrapParagraph(paragraph, maxWidth, measure, lines);
    if (br == std::string::npos) break;
    start = br + 1;
  }
  return lines;
}

} // namespace iplug::igraphics

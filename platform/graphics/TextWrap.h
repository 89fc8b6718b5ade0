#pragma once
// Breaks a text into lines no wider than a given width: at its own line breaks, then between
// words where a line would grow too wide; a word wider than a whole line is broken between
// characters, after a slash where one fits (a path between its folders). Widths come from the caller's measure, so the rules are tried without a font.

#include <functional>
#include <string>
#include <vector>

namespace iplug::igraphics {

std::vector<std::string> WrapText(const std::string& text, float maxWidth,
                                  const std::function<float(const std::string&)>& measure);

} // namespace iplug::igraphics

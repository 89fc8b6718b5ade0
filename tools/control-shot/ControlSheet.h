#pragma once
// A sheet of every control kind of the editor in a few states, drawn headless to PNG.

#include <string>

namespace ferrolith::controlshot {

// Draws the sheet at the scale with pictures from `pictureDir` and text in the font file.
bool RenderControlSheet(const std::string& pngPath, float scale, const std::string& pictureDir,
                        const std::string& fontFile);

} // namespace ferrolith::controlshot

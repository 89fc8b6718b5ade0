#pragma once
// The command line of ferrolith-editor-shot.

#include <string>
#include <utility>
#include <vector>

namespace ferrolith::editorshot {

struct ShotOptions {
  std::string output = "editor.png";
  float scale = 0.f;                                         // 0: the plug-in's own GUI scale
  std::vector<std::pair<std::string, std::string>> settings; // parameter title, value text
  std::string bundle;                                        // empty: the default bundle
};

// False with `error` set when the arguments are not usable.
bool ParseShotOptions(int argc, const char* const* argv, ShotOptions& options, std::string& error);

constexpr const char* kShotUsage =
    "usage: ferrolith-editor-shot [--out FILE.png] [--scale 1.0-3.0] [--set NAME=VALUE ...] [--bundle PATH]\n"
    "  Renders the plug-in's editor headless to a PNG picture.\n"
    "  NAME is a parameter's title, VALUE a value in its units or one of its display texts.\n";

} // namespace ferrolith::editorshot

// ferrolith-control-shot: draws every control kind of the editor headless, in a few states, and
// writes the sheet as PNG at each scale asked for, to check the drawing by eye.
//
//   ferrolith-control-shot OUT_PREFIX [--scale S ...] [--resources DIR]
//
// writes OUT_PREFIX-S.png per scale (default scales 1 and 2). Pictures are read from DIR (the
// source resources by default); a picture missing there is stood in for by a plain shape.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ControlSheet.h"

namespace {

// Simple stand-ins, so the sheet shows every control before the real pictures exist.
const struct {
  const char* name;
  const char* svg;
} kStandIns[] = {
    {"knob", "<circle cx='50' cy='50' r='48' fill='#3a3d40' stroke='#6a6d70' stroke-width='3'/>"
             "<circle cx='50' cy='50' r='30' fill='#2a2c2e'/>"},
    {"faderhandle", "<rect x='10' y='40' width='80' height='20' rx='4' fill='#b4b7bc'/>"
                    "<rect x='10' y='48' width='80' height='4' fill='#e6b338'/>"},
    {"button_bypass_off",
     "<rect x='5' y='5' width='90' height='90' rx='12' fill='#2a2c2e' stroke='#6a6d70' stroke-width='4'/>"},
    {"button_bypass_on",
     "<rect x='5' y='5' width='90' height='90' rx='12' fill='#e6b338' stroke='#6a6d70' stroke-width='4'/>"},
    {"plugin_logo", "<rect x='0' y='20' width='100' height='60' rx='8' fill='#e6b338'/>"
                    "<circle cx='50' cy='50' r='20' fill='#222426'/>"},
};

std::string PreparePictures(const std::string& resources) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "ferrolith-control-shot";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::error_code ec;
  if (fs::is_directory(resources)) fs::copy(resources, dir, fs::copy_options::recursive, ec);
  for (const auto& s : kStandIns) {
    const fs::path file = dir / (std::string(s.name) + ".svg");
    if (fs::exists(file)) continue;
    std::ofstream(file) << "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' viewBox='0 0 100 100'>"
                        << s.svg << "</svg>";
  }
  return dir.string();
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s OUT_PREFIX [--scale S ...] [--resources DIR]\n", argv[0]);
    return 2;
  }
  const std::string prefix = argv[1];
  std::vector<float> scales;
  std::string resources = FERROLITH_SOURCE_RESOURCES;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--scale")) scales.push_back(std::stof(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--resources")) resources = argv[i + 1];
  }
  if (scales.empty()) scales = {1.f, 2.f};
  const std::string pictures = PreparePictures(resources);
  int failures = 0;
  for (float scale : scales) {
    char path[4096];
    std::snprintf(path, sizeof path, "%s-%g.png", prefix.c_str(), static_cast<double>(scale));
    if (ferrolith::controlshot::RenderControlSheet(path, scale, pictures, FERROLITH_SHOT_FONT)) {
      std::printf("%s\n", path);
    } else {
      std::fprintf(stderr, "could not write %s\n", path);
      ++failures;
    }
  }
  return failures ? 1 : 0;
}

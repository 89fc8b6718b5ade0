#include "PresetFileName.h"

namespace ferrolith {

std::string PresetNameFromPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t point = name.rfind('.');
  if (point != std::string::npos && point > 0) name.resize(point);
  if (name.size() > kMaxPresetNameFromFileBytes) {
    size_t cut = kMaxPresetNameFromFileBytes;
    // Back off over continuation bytes (10xxxxxx) so the cut falls between characters.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name;
}

std::string DefaultPresetPath(const std::string& folder) { return folder + "/default." + kPresetFileExtension; }

} // namespace ferrolith

#pragma once
// Names and paths of preset files.

#include <string>

namespace ferrolith {

inline constexpr const char* kPresetFileExtension = "ovs";
inline constexpr size_t kMaxPresetNameFromFileBytes = 1023;

// The preset name a saved file gets from its path: the file name without its folder, ended at
// its last point unless that point is the name's first character ("My.Sound.ovs" -> "My.Sound",
// ".ovs" -> ".ovs"), at most kMaxPresetNameFromFileBytes bytes, never splitting a UTF-8
// character.
std::string PresetNameFromPath(const std::string& path);

// "<folder>/default.ovs": the preset every new instance starts from.
std::string DefaultPresetPath(const std::string& folder);

} // namespace ferrolith

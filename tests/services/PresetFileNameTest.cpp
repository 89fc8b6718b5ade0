/*
 * Checks PresetNameFromPath and DefaultPresetPath. PresetNameFromPath keeps the last path
 * component and drops its last extension, unless the name is nothing but that extension. It caps
 * the result at 1023 bytes without splitting a UTF-8 character. DefaultPresetPath appends
 * "/default.ovs" to a folder.
 */
#include "PresetFileName.h"

#include <gtest/gtest.h>

using namespace ferrolith;

TEST(PresetFileName, NameFromPath) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"/home/u/My.Sound.ovs", "My.Sound"},  {"/home/u/.ovs", ".ovs"},     {"/home/u/plain", "plain"},
      {"/home/u/my.presets/plain", "plain"}, {"relative.ovs", "relative"}, {"/home/u/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PresetNameFromPath(c.path), c.name) << c.path;
}

TEST(PresetFileName, LongNamesAreCutBetweenCharacters) {
  // 2000 letters are cut to the 1023-byte cap.
  EXPECT_EQ(PresetNameFromPath("/f/" + std::string(2000, 'a') + ".ovs"), std::string(1023, 'a'));
  // 1022 ASCII bytes, then a two-byte character across the limit: it is left out whole.
  const std::string name = std::string(1022, 'a') + "\xC3\xA9" + "tail";
  EXPECT_EQ(PresetNameFromPath("/f/" + name + ".ovs"), std::string(1022, 'a'));
}

TEST(PresetFileName, DefaultPresetPath) {
  EXPECT_EQ(DefaultPresetPath("/home/u/.local/share/Ferrolith/VST3"),
            "/home/u/.local/share/Ferrolith/VST3/default.ovs");
}

/*
 * Checks the mapping from a host's reported name to a host code (HostCodeFromName) and from a code
 * back to a display name (HostDisplayName). The cases show that matching ignores case, finds a
 * known word anywhere in the name, and lets an earlier table entry win when several match, as
 * "Reaper standalone" giving 1 rather than 24 shows. Names that match nothing, the empty name and
 * null all give 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "HostCode.h"

using namespace ferrolith;

TEST(HostCode, MatchesNamesInTableOrder) {
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"REAPER", 1},
      {"reaper", 1},
      {"VST Live", 58},
      {"Ableton Live 12 Suite", 9},
      {"Delivery Rack", 9},
      {"Cubase Elements", 3},
      {"WaveLab Elements 12", 32},
      {"WaveLab Pro 12", 31},
      {"Elements", 52},
      {"Mixbus32C", 51},
      {"Mixbus", 68},
      {"PreSonus Studio One", 26},
      {"Studio One", 0},
      {"Bitwig Studio", 34},
      {"Bitwig", 0},
      {"Fruity", 7},
      {"FL Studio", 0},
      {"Pro Tools", 0},
      {"Standalone", 24},
      {"Reaper standalone", 1},
      {"www.example", 35},
      {"", 0},
      {"Ardour", 28},
      {"JUCE VST Host", 53},
  };
  // The name is streamed into each failure so a mismatch shows which case broke.
  for (const auto& c : cases) EXPECT_EQ(HostCodeFromName(c.name), c.code) << c.name;
}

TEST(HostCode, LongAndNonAsciiNamesAreBounded) {
  // The bound is on length: "reaper" ending at character 133 (127 + 6) is no longer found.
  const std::string longName = std::string(127, 'x') + "reaper";
  EXPECT_EQ(HostCodeFromName(longName.c_str()), kHostUnknown);
  // Ending exactly at character 127 (121 + 6), the same word is still matched.
  const std::string justInside = std::string(121, 'x') + "reaper";
  EXPECT_EQ(HostCodeFromName(justInside.c_str()), kHostReaper);
  // A two-byte character joined to "rdour" hides the word, and stray high bytes cause no fault.
  EXPECT_EQ(HostCodeFromName("\xC3\x84rdour \xFF\xFE"), kHostUnknown);
  // Separated by a space, the word is found after the non-ASCII character.
  EXPECT_EQ(HostCodeFromName("\xC3\x84 ardour"), kHostArdour);
  EXPECT_EQ(HostCodeFromName(nullptr), kHostUnknown);
}

TEST(HostCode, DisplayNames) {
  // Codes outside the table on either side (-1, 69) and code 0 all read as "Unknown"; 58 and 66
  // lie inside it.
  EXPECT_EQ(HostDisplayName(-1), "Unknown");
  EXPECT_EQ(HostDisplayName(0), "Unknown");
  EXPECT_EQ(HostDisplayName(58), "VST Live");
  EXPECT_EQ(HostDisplayName(66), "UAD Luna Win");
  EXPECT_EQ(HostDisplayName(69), "Unknown");
}

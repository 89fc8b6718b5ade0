// Texts between our UTF-8 and the UTF-16 of the VST3 interfaces, and the host's name.

#include <gtest/gtest.h>

#include "HostName.h"
#include "Utf16Text.h"

namespace {

using iplug::vst3::CopyToUtf16;
using iplug::vst3::FromUtf16;
using Steinberg::Vst::String128;
using Steinberg::Vst::TChar;

TEST(Utf16Text, RoundTripsAsciiAndOtherCharacters) {
  for (const std::string text : {"Gain", "", "\xC2\xB0\x43", "\xE2\x80\x94", "\xF0\x9F\x8E\x9B knob"}) {
    String128 wide{};
    CopyToUtf16(text, wide, 128);
    EXPECT_EQ(FromUtf16(wide), text);
  }
}

TEST(Utf16Text, CutsAtWholeCharactersAndAlwaysTerminates) {
  TChar out[4];
  CopyToUtf16("abcdef", out, 4);
  EXPECT_EQ(FromUtf16(out, 4), "abc");
  CopyToUtf16("ab\xF0\x9F\x8E\x9B", out, 4); // the pair would leave no room for the terminator
  EXPECT_EQ(FromUtf16(out, 4), "ab");
}

TEST(Utf16Text, MalformedInputBecomesReplacementCharacters) {
  String128 wide{};
  CopyToUtf16("a\xFF"
              "b\xC3",
              wide, 128);
  EXPECT_EQ(wide[1], 0xFFFD);
  EXPECT_EQ(wide[2], 'b');
  EXPECT_EQ(wide[3], 0xFFFD);
  const TChar lone[] = {0xD800, 'x', 0};
  EXPECT_EQ(FromUtf16(lone), "\xEF\xBF\xBDx");
}

TEST(HostName, KeepsLowBytesUpTo127Characters) {
  String128 name{};
  for (auto& unit : name) unit = 'a'; // no terminator at all
  EXPECT_EQ(iplug::vst3::HostNameFromUtf16(name).size(), 127u);

  const TChar mixed[128] = {'R', 0x00E9, 0x0100, 'X', 0};
  EXPECT_EQ(iplug::vst3::HostNameFromUtf16(mixed), "R\xE9?X");
}

} // namespace

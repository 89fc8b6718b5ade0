/*
 * Checks the about text built from an AboutInfo: the exact order of its lines, the notices it
 * leaves out, how it reports an unset host, a zero sample rate and a decimal-comma locale, and the
 * length of the build stamp. Lines splits the text on line feeds and fails the test when the text
 * does not end with one.
 */
#include "AboutText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

using namespace ferrolith;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  // start reaches text.size() only when the last character is a line feed; a trailing fragment
  // without one is not added to lines but is flagged here.
  EXPECT_EQ(start, text.size()) << "the text ends with a line feed";
  return lines;
}

AboutInfo StereoInstance() {
  AboutInfo info;
  info.buildDate = "Dec 30 2025";
  info.buildTime = "09:36:19";
  info.hostName = "Ardour";
  info.inputsConnected = info.outputsConnected = info.inputsProvided = info.outputsProvided = 2;
  // 2048 samples at 48000 Hz is 42.666 ms, which the text shows as 42.7 ms.
  info.latencySamples = 2048;
  info.sampleRate = 48000.0;
  info.blockSize = 512;
  info.makerWebAddress = "https://orvelon.example";
  return info;
}

} // namespace

TEST(AboutText, LinesInOrder) {
  const std::vector<std::string> lines = Lines(BuildAboutText(StereoInstance()));
  const std::vector<std::string> head = {
      "Manufacturer: Orvelon",
      "Plugin name: Ferrolith",
      "Version: 1.1.1",
      "Build date: Dec 30 2025",
      "Build time: 09:36:19",
      "",
      "Format: VST3 x86-64 (Linux x86-64, Cairo)",
      "Host: Ardour",
      "Channels: 2-2 (2-2)",
      "Plugin delay: 2048 smp (42.7 ms)",
      "Sample Rate: 48000.00 Hz",
      "Block Size: 512 smp",
      "",
  };
  ASSERT_GE(lines.size(), head.size());
  // The head block has 13 entries, ending with its blank line, and everything after it is the
  // maker's notice.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 13), head);
  // The maker's notice: the maker, the licence, the web address, a blank line, and the trademark
  // of the one format shipped.
  const std::string licence = "Free software under the GNU General Public License, version 3 or later "
                              "(GPL-3.0-or-later), with ABSOLUTELY NO WARRANTY.";
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 13, lines.end()),
            (std::vector<std::string>{"Copyright Orvelon.", licence, "https://orvelon.example", "",
                                      "VST is a trademark of Steinberg Media Technologies GmbH."}));
}

TEST(AboutText, ClaimsNoRightsTheLicenceGivesAwayNorFormatsNotShipped) {
  const std::string text = BuildAboutText(StereoInstance());
  for (const char* absent : {"All rights reserved", "Audio Units", "AAX"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST(AboutText, ABuildWithoutAWebAddressLeavesItsLineOut) {
  AboutInfo info = StereoInstance();
  info.makerWebAddress.clear();
  const std::vector<std::string> lines = Lines(BuildAboutText(info));
  // Without the web address the notice loses one line: 13 head lines plus 4 notice lines make 17,
  // with the licence at index 14 and the blank line at 15.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_NE(lines[14].find("GPL-3.0-or-later"), std::string::npos);
  EXPECT_EQ(lines[15], "");
}

TEST(AboutText, UnidentifiedHostBeforeSetUp) {
  // A default AboutInfo, apart from the host name, stands for an instance before the host has set
  // it up.
  AboutInfo info;
  info.hostName = "Unknown";
  const std::string text = BuildAboutText(info);
  EXPECT_NE(text.find("\nHost: Unknown\n"), std::string::npos);
  EXPECT_NE(text.find("\nPlugin delay: 0 smp (0.0 ms)\n"), std::string::npos);
  EXPECT_NE(text.find("\nSample Rate: 48000.00 Hz\n"), std::string::npos);
  EXPECT_NE(text.find("\nBlock Size: 0 smp\n"), std::string::npos);
}

TEST(AboutText, ZeroSampleRateGivesNoInfiniteDelay) {
  AboutInfo info;
  info.latencySamples = 64;
  info.sampleRate = 0.0;
  // 64 samples over 0 Hz would divide by zero, so the delay in milliseconds is expected as 0.0.
  EXPECT_NE(BuildAboutText(info).find("\nPlugin delay: 64 smp (0.0 ms)\n"), std::string::npos);
}

TEST(AboutText, NumbersIgnoreTheLocale) {
  // A host may switch the process to a locale with a decimal comma.
  const std::string before = setlocale(LC_NUMERIC, nullptr);
  if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    // The test build generates the locale into its own folder where the system lacks it.
    setenv("LOCPATH", FERROLITH_TEST_LOCALE_DIR, 1);
    // A failed setlocale leaves the locale unchanged, so skipping here needs no restore.
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no locale with a decimal comma";
  }
  const std::string text = BuildAboutText(StereoInstance());
  // Restoring before the checks means a failing expectation cannot leave the process in the
  // decimal-comma locale.
  setlocale(LC_NUMERIC, before.c_str());
  EXPECT_NE(text.find("(42.7 ms)"), std::string::npos);
  EXPECT_NE(text.find("48000.00 Hz"), std::string::npos);
}

TEST(AboutText, BuildStampIsTheCompilers) {
  EXPECT_EQ(std::string(AboutBuildDate()).size(), 11u); // "Mmm dd yyyy"
  EXPECT_EQ(std::string(AboutBuildTime()).size(), 8u);  // "hh:mm:ss"
}

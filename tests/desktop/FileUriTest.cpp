// Local paths from the file URIs that the desktop portal answers with and that drops carry.

#include <gtest/gtest.h>

#include "FileUri.h"

using iplug::desktop::FirstPathInUriList;
using iplug::desktop::PathFromFileUri;

// Each case goes through PathFromFileUri once. Accepted cases check percent-decoding (%20, %25,
// raw UTF-8 bytes), an empty or "localhost" host and an upper-case scheme; refused cases cover
// another host, another scheme, no "//", an encoded NUL, and escapes that are cut short or not
// hexadecimal.
TEST(FileUri, GivesLocalPathsAndRefusesEverythingElse) {
  const struct {
    const char* uri;
    const char* path; // nullptr: refused
  } cases[] = {
      {"file:///home/me/My%20Preset.ovs", "/home/me/My Preset.ovs"},
      {"file://localhost/tmp/a.ovs", "/tmp/a.ovs"},
      {"FILE:///tmp/%C3%A9.ovs", "/tmp/\xC3\xA9.ovs"},
      {"file:///tmp/100%25.ovs", "/tmp/100%.ovs"},
      {"file://otherhost/tmp/a.ovs", nullptr},
      {"https://example.com/a.ovs", nullptr},
      {"file:relative.ovs", nullptr},
      {"file:///tmp/a%00b.ovs", nullptr},
      {"file:///tmp/a%2", nullptr},
      {"file:///tmp/a%zz", nullptr},
  };
  for (const auto& c : cases) {
    const auto path = PathFromFileUri(c.uri);
    // value_or("<refused>") turns an unexpected refusal into a readable mismatch rather than an
    // exception from value().
    if (c.path) EXPECT_EQ(path.value_or("<refused>"), c.path) << c.uri;
    else EXPECT_FALSE(path.has_value()) << c.uri;
  }
}

TEST(FileUri, TakesTheFirstFileOfAUriListPastCommentsAndOtherSchemes) {
  // CRLF line ends are accepted; the "#" line and the https line are passed over, and only the
  // first file line counts.
  EXPECT_EQ(FirstPathInUriList("# from a file manager\r\nhttps://x/y\r\nfile:///a/b.ovs\r\nfile:///c.ovs\r\n"),
            "/a/b.ovs");
  EXPECT_EQ(FirstPathInUriList("file:///last-line-unended.ovs"), "/last-line-unended.ovs");
  // Empty input, or text with no file URI in it, yields no path.
  EXPECT_FALSE(FirstPathInUriList("").has_value());
  EXPECT_FALSE(FirstPathInUriList("just some text\n").has_value());
}

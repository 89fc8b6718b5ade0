// Texts from disk made safe for the menus, and long lists split into reachable ranges.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ListedMenuItems.h"
#include "MenuText.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace {

using namespace iplug::igraphics;

TEST(MenuText, KeepsWellFormedTextAndReplacesEveryOtherByte) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"Plain name", "Plain name"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb8", "\xc3\xa9t\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb8"},
      {"bad\xff", "bad?"},
      {"cut\xc3", "cut?"},                     // a sequence cut short at the end
      {"\xc0\xaf", "??"},                      // overlong "/"
      {"\xed\xa0\x80", "???"},                 // a surrogate
      {"tab\there\nnew\x7f", "tab?here?new?"}, // control characters
      {"\xc2\x85next", "?next"},               // a C1 control character
      {std::string("nul\0in", 6), "nul?in"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeMenuText(c.in), c.out) << c.in;
}

// A limit below 7 leaves the text whole. At 7, "abcdefg" becomes "a ... g" (1 + 5 + 1 characters).
// At 20 the result is 8 leading characters, " ... ", then 7 trailing ones. The result's length in
// characters equals the limit, as the check with 500 letters at 48 shows.
TEST(MenuText, ElidesOnlyFromTheLimitOnAndNeverBelowSevenCharacters) {
  EXPECT_EQ(ElideText("abcdefghijklmnopqrstuvwxyz", 6), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(ElideText("abcdefg", 7), "a ... g");
  EXPECT_EQ(ElideText("abcdef", 7), "abcdef");
  EXPECT_EQ(ElideText("abcdefghijklmnopqrstuvwxyz", 20), "abcdefgh ... tuvwxyz");
  EXPECT_EQ(CountChars(ElideText(std::string(500, 'q'), 48)), 48);
}

std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("file " + std::to_string(i));
  return names;
}

// The title holds index 0, so the three names sit at 1 to 3 and item 3 maps to list index 2;
// choosing the title, or passing no menu, gives -1.
TEST(ListedMenuItems, FewItemsGoDirectlyIntoTheMenuAfterWhatItHolds) {
  IPopupMenu menu;
  menu.AddItem("Title");
  ListedMenuItems listed;
  listed.Fill(menu, Names(3));
  ASSERT_EQ(menu.NItems(), 4);
  menu.SetChosenItemIdx(3);
  EXPECT_EQ(listed.IndexOfChoice(&menu), 2);
  menu.SetChosenItemIdx(0);
  EXPECT_EQ(listed.IndexOfChoice(&menu), -1);
  EXPECT_EQ(listed.IndexOfChoice(nullptr), -1);
}

// The counts lie just past one panel, at and past 400, and far beyond, so both small and deep
// splits are walked, and every name must be met once and in list order.
TEST(ListedMenuItems, EveryItemOfAHugeListIsReachableWithinPanelsOfTwenty) {
  for (int count : {21, 400, 401, 9000}) {
    IPopupMenu menu;
    ListedMenuItems listed;
    listed.Fill(menu, Names(count));
    int seen = 0;
    // Walks every panel, checking its size and that each leaf maps back to its list index.
    std::function<void(IPopupMenu&)> walk = [&](IPopupMenu& m) {
      EXPECT_LE(m.NItems(), ListedMenuItems::kMaxItemsPerPanel);
      for (int i = 0; i < m.NItems(); ++i) {
        if (IPopupMenu* sub = m.GetItem(i)->GetSubmenu()) {
          walk(*sub);
          continue;
        }
        // Each leaf is chosen on its own panel, so IndexOfChoice must find the list index from
        // that panel alone.
        m.SetChosenItemIdx(i);
        EXPECT_EQ(listed.IndexOfChoice(&m), seen) << count;
        EXPECT_EQ(m.GetItem(i)->GetText(), "file " + std::to_string(seen));
        ++seen;
      }
    };
    walk(menu);
    EXPECT_EQ(seen, count);
  }
}

} // namespace

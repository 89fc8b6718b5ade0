/*
 * Tests IsWithinXMLBounds, which accepts well-formed markup with comments, CDATA and non-ASCII
 * names, and refuses declarations, unbalanced or cut-short tags and '<' inside quoted values. With
 * the default limits, 16 levels of nesting pass and 17 fail, and 4096 elements pass while 4097
 * fail. A custom maxBytes bounds the input size inclusively.
 */
#include <gtest/gtest.h>

#include <string>

#include "XMLShapeGuard.h"

using namespace ferrolith;

namespace {

// Nested(2) gives "<a><a></a></a>", two levels deep.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

} // namespace

TEST(XMLShapeGuard, AcceptsWellFormedMarkup) {
  const char* cases[] = {
      "<?xml version=\"1.0\" ?>\n<Root version=\"1\">\n    <A>text</A>\n    <B name='x' val=\"1\" />\n</Root>\n",
      "<Root><!-- a <comment> with <tags> --><![CDATA[ <not> a tag ]]></Root>",
      "<Root a=\"x/y\" b='&lt;'/>",
      "<Root>\xc3\xa4<\xc3\xa4 x=\"1\"/></Root>",
      "",
  };
  for (const char* text : cases) EXPECT_TRUE(IsWithinXMLBounds(text)) << text;
  EXPECT_TRUE(IsWithinXMLBounds(Nested(16)));
}

TEST(XMLShapeGuard, RefusesWhatCouldHideOrNestElements) {
  const char* cases[] = {
      "<!DOCTYPE x [<!ENTITY a \"b\">]><Root/>", // declarations are not ours
      "<Root a=\"</Root><b>\"/>",                // '<' inside a quoted value
      "<?xml version=\"1.0\" a>b<c ?><Root/>",   // a tag hidden in a declaration
      "<Root",                                   // cut short
      "<Root a=\"1/>",                           // quote never closed
      "<Root><!-- open comment </Root>",
      "<Root></Root></Root>", // end tag without start
      "<Root><a></Root>",     // unbalanced
      "<Root>< a/></Root>",   // '<' not followed by a name
      "<Root></Ro\"ot></Root>",
  };
  for (const char* text : cases) EXPECT_FALSE(IsWithinXMLBounds(text)) << text;
}

TEST(XMLShapeGuard, BoundsDepthSizeAndElementCount) {
  EXPECT_FALSE(IsWithinXMLBounds(Nested(17)));
  EXPECT_FALSE(IsWithinXMLBounds(Nested(100000)));

  XMLShapeLimits small;
  small.maxBytes = 100;
  // Exactly maxBytes passes; one byte more fails.
  EXPECT_TRUE(IsWithinXMLBounds(std::string(100, ' '), small));
  EXPECT_FALSE(IsWithinXMLBounds(std::string(101, ' '), small));

  std::string many = "<Root>";
  for (int i = 0; i < 4095; ++i) many += "<a/>";
  // The Root element plus 4095 children makes 4096 elements, at the limit; one more child is
  // refused.
  EXPECT_TRUE(IsWithinXMLBounds(many + "</Root>"));
  EXPECT_FALSE(IsWithinXMLBounds(many + "<a/></Root>"));
}

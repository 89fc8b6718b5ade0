/*
 * Tests PresetXMLDocument, the text form used by both the parameter and the A/B documents. Print
 * lays out a preset name and name/value entries under a vendor, name and version identity. Parse
 * reads such text back only when the root, vendor and plug-in name match the identity given. The
 * tests pin the exact layout, the refusal of anything else, the size and depth limits, how odd
 * entries are read, escaping, and the helpers that bound preset names and format versions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PresetXMLDocument.h"

using namespace ferrolith;

namespace {

// The identity that documents are checked against. Its version differs from the one in kValid, and
// Parse still accepts kValid, so the version is not compared.
const PresetXMLIdentity kIdentity{"Orvelon", "Ferrolith", "v1.1.1"};

// The exact text Print gives for the preset in the first test; the refusal cases derive their
// damaged inputs from it.
const std::string kValid = "<?xml version=\"1.0\" ?>\n"
                           "<PresetXMLTree version=\"1\">\n"
                           "    <PluginVendor>Orvelon</PluginVendor>\n"
                           "    <PluginName>Ferrolith</PluginName>\n"
                           "    <PluginVersion>v1.0.7</PluginVersion>\n"
                           "    <Preset name=\"Loud\">\n"
                           "        <Parameter>\n"
                           "            <Param name=\"OS mode\" val=\"2.000000\" />\n"
                           "            <Param name=\"MB ceil\" val=\"-0.500000\" />\n"
                           "        </Parameter>\n"
                           "    </Preset>\n"
                           "</PresetXMLTree>\n";

// Replaces the first occurrence and fails the test when the pattern is missing, so a case cannot
// quietly run on undamaged text.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t pos = text.find(from);
  EXPECT_NE(pos, std::string::npos) << from;
  return text.replace(pos, from.size(), to);
}

} // namespace

TEST(PresetXMLDocument, PrintsTheDocumentLayout) {
  PresetXMLDocument doc;
  doc.presetName = "Loud";
  doc.params = {{"OS mode", 2.0}, {"MB ceil", -0.5}};
  EXPECT_EQ(doc.Print({"Orvelon", "Ferrolith", "v1.0.7"}), kValid);
}

TEST(PresetXMLDocument, ParsesWhatItPrints) {
  const auto doc = PresetXMLDocument::Parse(kValid, kIdentity);
  ASSERT_TRUE(doc);
  // The version is read as written in the document, not taken from the identity passed in.
  EXPECT_EQ(doc->version, "v1.0.7");
  EXPECT_EQ(doc->presetName, "Loud");
  ASSERT_EQ(doc->params.size(), 2u);
  EXPECT_EQ(doc->params[0].name, "OS mode");
  EXPECT_EQ(doc->params[0].value, 2.0);
  EXPECT_EQ(doc->params[1].value, -0.5);
}

TEST(PresetXMLDocument, RefusesDocumentsThatAreNotOurs) {
  // Each case changes kValid in one way that Parse must refuse. Vendor and name must match
  // exactly, including capitals and length, and a version element must be present. The Preset
  // element needs name as its first attribute. Parameter must start with whitespace or a Param,
  // values must be finite numbers, and doctypes, deep nesting and non-XML fail.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"not XML", "hello"},
      {"malformed", Replace(kValid, "</Parameter>", "</Parameters>")},
      {"other root", Replace(Replace(kValid, "<PresetXMLTree", "<Tree"), "</PresetXMLTree>", "</Tree>")},
      {"other vendor", Replace(kValid, ">Orvelon<", ">Orvelo<")},
      {"empty vendor", Replace(kValid, "<PluginVendor>Orvelon</PluginVendor>", "<PluginVendor />")},
      {"other name", Replace(kValid, ">Ferrolith<", ">Ferrolith2<")},
      {"shorter name", Replace(kValid, ">Ferrolith<", ">Ferro<")},
      {"other capitals", Replace(kValid, ">Ferrolith<", ">ferrolith<")},
      {"no version element", Replace(kValid, "<PluginVersion>v1.0.7</PluginVersion>", "")},
      {"no preset", Replace(Replace(kValid, "<Preset name=\"Loud\">", "<P>"), "</Preset>", "</P>")},
      {"name not first", Replace(kValid, "<Preset name=\"Loud\">", "<Preset id=\"1\" name=\"Loud\">")},
      {"preset without name", Replace(kValid, "<Preset name=\"Loud\">", "<Preset>")},
      {"parameter begins with text", Replace(kValid, "<Parameter>\n", "<Parameter>x")},
      {"parameter begins with comment", Replace(kValid, "<Parameter>\n", "<Parameter><!-- c -->")},
      {"foreign element", Replace(kValid, "<Param name=\"MB ceil\"", "<Other /><Param name=\"MB ceil\"")},
      {"NaN value", Replace(kValid, "-0.500000", "nan")},
      {"infinite value", Replace(kValid, "-0.500000", "-inf")},
      {"overflowing value", Replace(kValid, "-0.500000", "1e999")},
      {"deeply nested", Replace(kValid, "<Parameter>\n", "<Parameter>\n" + std::string(200, '<'))},
      {"doctype", "<!DOCTYPE x>" + kValid},
  };
  for (const auto& c : cases) EXPECT_FALSE(PresetXMLDocument::Parse(c.text, kIdentity)) << c.what;
}

TEST(PresetXMLDocument, RefusesHugeAndDeepDocumentsWithoutParsingThem) {
  std::string deep = kValid;
  std::string nest;
  // 200000 levels of nesting inside the root, which Parse must refuse.
  for (int i = 0; i < 200000; ++i) nest += "<a>";
  deep.insert(deep.find("</PresetXMLTree>"), nest);
  EXPECT_FALSE(PresetXMLDocument::Parse(deep, kIdentity));

  std::string huge = kValid;
  // Appending kMaxTextBytes blanks to valid text puts it over the size limit.
  huge.append(PresetXMLDocument::kMaxTextBytes, ' ');
  EXPECT_FALSE(PresetXMLDocument::Parse(huge, kIdentity));
}

TEST(PresetXMLDocument, SkipsNamelessParamsAndReadsBadNumbersAsZero) {
  // Param elements without a name or with an empty name are dropped. A comment between entries is
  // allowed here, unlike at the start of Parameter. A missing val reads as 0, and so does an
  // unparsable one. That leaves three entries: OS mode 0, X 0 and MB ceil -0.5.
  std::string text = Replace(kValid, "<Param name=\"OS mode\" val=\"2.000000\" />",
                             "<Param val=\"3\" /><Param name=\"\" val=\"4\" /><!-- note -->"
                             "<Param name=\"OS mode\" /><Param name=\"X\" val=\"abc\" />");
  const auto doc = PresetXMLDocument::Parse(text, kIdentity);
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->params.size(), 3u);
  EXPECT_EQ(doc->params[0].name, "OS mode");
  EXPECT_EQ(doc->params[0].value, 0.0);
  EXPECT_EQ(doc->params[1].value, 0.0);
  EXPECT_EQ(doc->params[2].value, -0.5);
}

TEST(PresetXMLDocument, KeepsNonAsciiNamesAndEscapes) {
  PresetXMLDocument doc;
  // Non-ASCII UTF-8 bytes together with the characters XML must escape have to come back byte for
  // byte.
  doc.presetName = "Gr\xc3\xb6\xc3\x9f"
                   "e <&> \"quoted\"";
  doc.params = {{"a", 1.0}};
  const auto back = PresetXMLDocument::Parse(doc.Print(kIdentity), kIdentity);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->presetName, doc.presetName);
}

TEST(PresetXMLDocument, LeavesNonFiniteValuesOut) {
  PresetXMLDocument doc;
  // Print drops the NaN and infinite entries, so only c is in the printed text.
  doc.params = {{"a", NAN}, {"b", INFINITY}, {"c", 1.0}};
  const auto back = PresetXMLDocument::Parse(doc.Print(kIdentity), kIdentity);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->params.size(), 1u);
  EXPECT_EQ(back->params[0].name, "c");
}

TEST(PresetXMLDocument, CutsPresetNamesAt255BytesOnACharacterBoundary) {
  // A longer name is cut to 255 bytes.
  EXPECT_EQ(BoundedPresetName(std::string(300, 'x')), std::string(255, 'x'));
  // 254 ASCII bytes then a two-byte character: cutting at 255 would split it.
  const std::string name = std::string(254, 'x') + "\xc3\xa4" + "tail";
  // The cut backs off to 254 bytes so the two-byte character is not split in half.
  EXPECT_EQ(BoundedPresetName(name), std::string(254, 'x'));
  EXPECT_EQ(BoundedPresetName("short"), "short");
}

TEST(PresetXMLDocument, FormatsTheVersion) {
  // The packed version holds major, minor and patch as multiples of 65536, 256 and 1, each printed
  // in decimal. 1*65536 + 1*256 + 1 gives v1.1.1, and a minor part of 10 prints as 10.
  EXPECT_EQ(FormatVersionString(1 * 65536 + 1 * 256 + 1), "v1.1.1");
  EXPECT_EQ(FormatVersionString(2 * 65536 + 10 * 256 + 0), "v2.10.0");
}

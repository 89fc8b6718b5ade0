/*
 * Pins the plug-in's class identifiers, the compatibility JSON that maps the processor identifier
 * to the legacy one, and the fields of the factory description, so any change to what hosts use to
 * recognise the plug-in fails a test.
 */
#include <gtest/gtest.h>

#include "FactoryDescription.h"
#include "PluginIdentity.h"

using namespace ferrolith;

TEST(PluginIdentity, ClassIdentifiersCarryTheCodes) {
  // The processor and compatibility identifiers are built separately and differ.
  EXPECT_EQ(identity::ClassUIDToHex(identity::MakeProcessorClassUID()), "F2AEE70D00DE4F4E4F72766C46726C74");
  EXPECT_EQ(identity::ClassUIDToHex(identity::MakeCompatibilityClassUID()), "F2AEE70F00DE4F4F4F72766C46726C74");
}

TEST(PluginIdentity, LegacyIdentifierFromCodeAndLowerCasedName) {
  // "VST" + 'Frlt' + "ferrolith" (nine characters, lower case)
  EXPECT_EQ(identity::ClassUIDToHex(identity::MakeLegacyClassUID()), "56535446726C7466657272"
                                                                     "6F6C697468");
}

TEST(PluginIdentity, CompatibilityJSONNamesNewAndOld) {
  // The "New" entry equals the processor identifier and the single "Old" entry equals the legacy
  // identifier checked above.
  EXPECT_EQ(identity::CompatibilityJSON(),
            R"([{"New": "F2AEE70D00DE4F4E4F72766C46726C74", "Old" : ["56535446726C74666572726F6C697468", ] , }])");
}

TEST(PluginIdentity, FactoryDescribesBothClasses) {
  const auto& d = iplug::GetFactoryDescription();
  EXPECT_EQ(d.vendor, "Orvelon");
  // The factory flags and each class's flags are pinned as plain numbers.
  EXPECT_EQ(d.flags, 16);
  EXPECT_EQ(d.audioModule.category, "Audio Module Class");
  EXPECT_EQ(d.compatibility.category, "Plugin Compatibility Class");
  for (const auto* c : {&d.audioModule, &d.compatibility}) {
    EXPECT_EQ(c->name, "Ferrolith");
    EXPECT_EQ(c->subCategories, "Fx|Dynamics");
    EXPECT_EQ(c->version, "1.1.1");
    EXPECT_EQ(c->sdkVersion, "VST 3.7.11");
    EXPECT_EQ(c->classFlags, 2u);
    // The largest 32-bit signed value, compared for both classes.
    EXPECT_EQ(c->cardinality, 0x7FFFFFFF);
  }
  // Only the audio module's identifier words are compared with the processor identifier.
  EXPECT_EQ(d.audioModule.uidWords, identity::MakeProcessorClassUID());
}

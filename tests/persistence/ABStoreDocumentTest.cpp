/*
 * Checks how the A/B store is turned into a preset XML document and back. WriteABStore prints the
 * store's stored values under the preset name "AB", one entry per index in its list. ReadABStore
 * parses such a document back into storedValues. The tests confirm four things: the values written
 * come from the store, not the live parameters; values outside a parameter's range survive
 * unchanged; only entries the list holds are replaced; and a document with a bad value or another
 * identity leaves the store untouched.
 */
#include <gtest/gtest.h>

#include "ABStoreDocument.h"
#include "DocumentText.h"
#include "PresetXMLDocument.h"
#include "StatePlugin.h"

using namespace ferrolith;

namespace {

// Builds a chunk holding a document with exactly the given entries, printed under this plug-in's
// identity and framed by AppendDocumentText, so ReadABStore can be fed documents the writer itself
// would not produce.
iplug::IByteChunk DocumentChunk(const StatePlugin& plugin, std::vector<PresetXMLParam> params) {
  PresetXMLDocument doc;
  doc.presetName = "AB";
  doc.params = std::move(params);
  iplug::IByteChunk chunk;
  AppendDocumentText(chunk, doc.Print(PresetXMLIdentityOf(plugin)));
  return chunk;
}

} // namespace

TEST(ABStoreDocument, WritesTheStoredValuesOfTheList) {
  StatePlugin plugin;
  plugin.abStore.storedValues[0] = 3.0; // OS mode, first in the list
  iplug::IByteChunk chunk;
  ASSERT_TRUE(WriteABStore(plugin.abStore, plugin, chunk));
  const auto text = ReadDocumentText(chunk, 0, PresetXMLDocument::kMaxTextBytes);
  ASSERT_TRUE(text);
  const auto doc = PresetXMLDocument::Parse(text->text, PresetXMLIdentityOf(plugin));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->presetName, "AB");
  // 132 entries are written, one per index in the store's list rather than one per parameter, and
  // entry 0 is OS mode.
  ASSERT_EQ(doc->params.size(), 132u);
  EXPECT_EQ(doc->params[0].name, "OS mode");
  EXPECT_EQ(doc->params[0].value, 3.0);
  EXPECT_EQ(plugin.GetParam(4)->Value(), 0.0); // the parameter itself is not what is written
}

TEST(ABStoreDocument, RoundTripsValuesOutsideTheirRangeUnchanged) {
  StatePlugin source;
  source.abStore.storedValues[0] = 77.0;   // OS mode has 0..8
  source.abStore.storedValues[5] = -0.125; // not on any step
  iplug::IByteChunk chunk;
  ASSERT_TRUE(WriteABStore(source.abStore, source, chunk));

  StatePlugin target;
  const StateSnapshot before = Snapshot(target);
  // A successful read returns the end of the document, which here is the chunk size, and the live
  // parameters keep their values: only the store is filled.
  EXPECT_EQ(ReadABStore(target.abStore, target, chunk, 0), chunk.Size());
  EXPECT_EQ(target.abStore.storedValues, source.abStore.storedValues);
  EXPECT_EQ(Snapshot(target).params, before.params);
}

TEST(ABStoreDocument, ReplacesOnlyNamedListEntries) {
  StatePlugin plugin;
  const auto before = plugin.abStore.storedValues;
  // Only MB ceil is an entry of the store's list, so GUI scale and the unknown name are skipped
  // without failing the read.
  const auto chunk = DocumentChunk(plugin, {{"GUI scale", 2.0}, {"MB ceil", -6.0}, {"Unknown", 1.0}});
  ASSERT_GT(ReadABStore(plugin.abStore, plugin, chunk, 0), 0);
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (plugin.abStore.storedValues[i] == before[i]) continue;
    ++changed;
    // MB ceil is parameter 19, and its entry takes the document's -6.0.
    EXPECT_EQ(plugin.abStore.paramIndices[i], 19);
    EXPECT_EQ(plugin.abStore.storedValues[i], -6.0);
  }
  EXPECT_EQ(changed, 1u);
}

TEST(ABStoreDocument, AFailedReadKeepsEveryStoredValue) {
  StatePlugin plugin;
  const auto before = plugin.abStore.storedValues;
  // The writer leaves NaN out, so put it in by hand.
  PresetXMLDocument doc;
  doc.params = {{"MB ceil", -6.0}};
  std::string text = doc.Print(PresetXMLIdentityOf(plugin));
  text.insert(text.find("</Parameter>"), "<Param name=\"OS mode\" val=\"nan\" />");
  iplug::IByteChunk chunk;
  AppendDocumentText(chunk, text);
  // One NaN entry fails the whole read, which reports 0 bytes, even though the MB ceil entry
  // before it was valid.
  EXPECT_EQ(ReadABStore(plugin.abStore, plugin, chunk, 0), 0);

  // The same entries printed under another vendor and plug-in name are refused as not this
  // plug-in's document.
  std::string foreign = doc.Print({"Orvelon", "Other", "v1.1.1"});
  iplug::IByteChunk other;
  AppendDocumentText(other, foreign);
  EXPECT_EQ(ReadABStore(plugin.abStore, plugin, other, 0), 0);
  // Neither failed read changed any stored value, so a read replaces entries all together or not
  // at all.
  EXPECT_EQ(plugin.abStore.storedValues, before);
}

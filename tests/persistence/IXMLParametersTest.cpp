/*
 * Tests IXMLParameters, which stores the plug-in's parameters as one preset XML document in a
 * chunk and reads such a document back onto the parameters and the first preset's name.
 * WriteStateXML prints every current value in index order, while WriteValuesXML prints a given
 * list of values under a given name. ReadStateXML matches entries to parameters by exact name,
 * snaps and clamps each value to its parameter, and applies nothing when any part of the document
 * fails. StateReadOptions can limit a read to a list of parameter indices.
 */
#include <gtest/gtest.h>

#include <string>

#include "DocumentText.h"
#include "IXMLParameters.h"
#include "PresetXMLDocument.h"
#include "StatePlugin.h"

using namespace ferrolith;

namespace {

// Wraps a hand-made list of entries in a document under this plug-in's identity, with a preset
// name that defaults to "Doc", so the reader sees names and values the writer would never produce.
iplug::IByteChunk DocumentChunk(const StatePlugin& plugin, std::vector<PresetXMLParam> params,
                                const std::string& presetName = "Doc") {
  PresetXMLDocument doc;
  doc.presetName = presetName;
  doc.params = std::move(params);
  iplug::IByteChunk chunk;
  AppendDocumentText(chunk, doc.Print(PresetXMLIdentityOf(plugin)));
  return chunk;
}

} // namespace

TEST(IXMLParameters, WritesEveryParameterInIndexOrder) {
  StatePlugin plugin;
  iplug::IByteChunk chunk;
  ASSERT_TRUE(IXMLParameters::WriteStateXML(plugin, chunk));
  const auto text = ReadDocumentText(chunk, 0, PresetXMLDocument::kMaxTextBytes);
  ASSERT_TRUE(text);
  // The document runs to the end of the chunk, so nothing is written after it.
  EXPECT_EQ(text->end, chunk.Size());
  const auto doc = PresetXMLDocument::Parse(text->text, PresetXMLIdentityOf(plugin));
  ASSERT_TRUE(doc);
  // The version written is the one PresetXMLIdentityOf gives this plug-in, and the preset name is
  // the current slot's.
  EXPECT_EQ(doc->version, "v1.1.1");
  EXPECT_EQ(doc->presetName, "Init");
  ASSERT_EQ(doc->params.size(), 150u);
  for (int i = 0; i < 150; ++i) {
    EXPECT_EQ(doc->params[static_cast<size_t>(i)].name, plugin.GetParam(i)->GetName());
    EXPECT_EQ(doc->params[static_cast<size_t>(i)].value, plugin.GetParam(i)->GetDefault());
  }
  // Values are printed with six decimals, so a value of 200 appears as 200.000000.
  EXPECT_NE(std::string(text->text).find("<Param name=\"MB co freq 1\" val=\"200.000000\" />"), std::string::npos);
}

TEST(IXMLParameters, RoundTripsAllValuesAndTheSlotName) {
  // A fixed seed gives the same random values on every run.
  std::mt19937 rng(7);
  StatePlugin source;
  source.Randomize(rng);
  source.GetPreset(0)->name = "My sound";
  iplug::IByteChunk chunk;
  ASSERT_TRUE(IXMLParameters::WriteStateXML(source, chunk));

  StatePlugin target;
  EXPECT_EQ(IXMLParameters::ReadStateXML(target, chunk, 0), chunk.Size());
  EXPECT_EQ(target.GetPreset(0)->name, "My sound");
  // Six printed decimals round by at most 5e-7, so that is the tolerance for each value.
  for (int i = 0; i < 150; ++i)
    EXPECT_NEAR(target.GetParam(i)->Value(), source.GetParam(i)->Value(), 5e-7) << source.GetParam(i)->GetName();
}

TEST(IXMLParameters, SnapsClampsAndSkipsUnknownNames) {
  StatePlugin plugin;
  // Clip0 mode 7.4 ends at 4, and Clip1 mode 2.5 rounds to step 3. Names match with their
  // capitals, so clip2 mode is skipped and Clip2 mode keeps 0. MB ceil -100 ends at -48. Of the
  // two MB output volume entries the later one is applied, and Clip3 mix keeps all its decimals.
  // The unknown name is ignored.
  const auto chunk = DocumentChunk(plugin, {{"Clip0 mode", 7.4},
                                            {"Clip1 mode", 2.5},
                                            {"No such parameter", 1.0},
                                            {"clip2 mode", 3.0},
                                            {"MB ceil", -100.0},
                                            {"MB output volume", 3.0},
                                            {"MB output volume", -3.0},
                                            {"Clip3 mix", 12.345678}});
  ASSERT_GT(IXMLParameters::ReadStateXML(plugin, chunk, 0), 0);
  EXPECT_EQ(plugin.GetParam(plugin.IndexOf("Clip0 mode"))->Value(), 4.0);
  EXPECT_EQ(plugin.GetParam(plugin.IndexOf("Clip1 mode"))->Value(), 3.0);
  EXPECT_EQ(plugin.GetParam(plugin.IndexOf("Clip2 mode"))->Value(), 0.0);
  EXPECT_EQ(plugin.GetParam(plugin.IndexOf("MB ceil"))->Value(), -48.0);
  EXPECT_EQ(plugin.GetParam(plugin.IndexOf("MB output volume"))->Value(), -3.0); // the later one wins
  EXPECT_DOUBLE_EQ(plugin.GetParam(plugin.IndexOf("Clip3 mix"))->Value(), 12.345678);
}

TEST(IXMLParameters, ListedOnlyLeavesUnlistedParametersAlone) {
  StatePlugin plugin;
  std::vector<PresetXMLParam> params;
  for (int i = 0; i < plugin.NParams(); ++i) {
    const iplug::IParam* param = plugin.GetParam(i);
    // Every entry gets a value other than its default: the maximum, or the minimum where the
    // default is the maximum. Any entry that is applied therefore shows up as a change.
    params.push_back({param->GetName(), param->GetDefault() == param->GetMax() ? param->GetMin() : param->GetMax()});
  }
  const auto chunk = DocumentChunk(plugin, params);
  const StateSnapshot before = Snapshot(plugin);
  // The first field turns on the restriction and the second gives the indices that may change,
  // here the A/B store's list.
  StateReadOptions options{true, plugin.abStore.paramIndices};
  ASSERT_GT(IXMLParameters::ReadStateXML(plugin, chunk, 0, options), 0);
  for (int i = 0; i < plugin.NParams(); ++i) {
    const bool listed = std::find(plugin.abStore.paramIndices.begin(), plugin.abStore.paramIndices.end(), i) !=
                        plugin.abStore.paramIndices.end();
    // These are the indices the A/B list leaves out; each index must be either in this set or in
    // the list, never both.
    const bool unlisted = i <= 3 || i == 6 || i == 7 || i == 11 || i == 12 || i == 13 || i >= 141;
    EXPECT_NE(listed, unlisted) << i;
    // Listed parameters took the document's value, and the rest kept theirs although the document
    // named them too.
    if (listed) EXPECT_NE(plugin.GetParam(i)->Value(), before.params[static_cast<size_t>(i)]) << i;
    else EXPECT_EQ(plugin.GetParam(i)->Value(), before.params[static_cast<size_t>(i)]) << i;
  }
}

TEST(IXMLParameters, AFailedReadChangesNeitherValuesNorTheSlotName) {
  StatePlugin plugin;
  // A foreign element after a valid value: nothing before it may stay applied either.
  PresetXMLDocument doc;
  doc.presetName = "Renamed";
  doc.params = {{"MB ceil", -3.0}};
  std::string text = doc.Print(PresetXMLIdentityOf(plugin));
  // A foreign element placed after a valid entry fails the whole document.
  text.insert(text.find("</Parameter>"), "<Foreign />");
  iplug::IByteChunk chunk;
  AppendDocumentText(chunk, text);

  const StateSnapshot before = Snapshot(plugin);
  EXPECT_EQ(IXMLParameters::ReadStateXML(plugin, chunk, 0), 0);
  // Neither MB ceil's -3.0 nor the slot name "Renamed" was applied.
  EXPECT_EQ(Snapshot(plugin), before);
}

TEST(IXMLParameters, RefusesCountsThatDoNotFitTheChunk) {
  StatePlugin plugin;
  auto chunk = DocumentChunk(plugin, {{"MB ceil", -3.0}});
  const StateSnapshot before = Snapshot(plugin);
  // Overwrites the text length at the chunk start with negative and extreme values. chunk.Size() -
  // 3 is one more byte than the 4-byte length field leaves for the text.
  for (int32_t count : {-1, INT32_MIN, INT32_MAX, chunk.Size() - 3}) {
    iplug::IByteChunk bad = chunk;
    std::memcpy(bad.GetData(), &count, 4);
    EXPECT_EQ(IXMLParameters::ReadStateXML(plugin, bad, 0), 0) << count;
  }
  // A negative start, or a start with fewer than four bytes left for the length, reads nothing.
  EXPECT_EQ(IXMLParameters::ReadStateXML(plugin, chunk, -4), 0);
  EXPECT_EQ(IXMLParameters::ReadStateXML(plugin, chunk, chunk.Size() - 2), 0);
  EXPECT_EQ(Snapshot(plugin), before);
}

TEST(IXMLParameters, WritesGivenValuesAndName) {
  StatePlugin plugin;
  std::vector<double> values(150);
  for (int i = 0; i < 150; ++i) values[static_cast<size_t>(i)] = plugin.GetParam(i)->GetMin();
  iplug::IByteChunk chunk;
  ASSERT_TRUE(IXMLParameters::WriteValuesXML(plugin, values, chunk, "Minimum"));
  // 149 values for 150 parameters is refused, and the read below still finds the first document
  // with its name.
  EXPECT_FALSE(IXMLParameters::WriteValuesXML(plugin, std::span(values).first(149), chunk, "Short"));

  StatePlugin target;
  ASSERT_GT(IXMLParameters::ReadStateXML(target, chunk, 0), 0);
  EXPECT_EQ(target.GetPreset(0)->name, "Minimum");
  // Every parameter comes back at its minimum, the values written.
  for (int i = 0; i < 150; ++i) EXPECT_EQ(target.GetParam(i)->Value(), target.GetParam(i)->GetMin()) << i;
}

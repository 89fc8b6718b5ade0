/*
 * Saves an A/B store's values as preset XML text named AB in a byte chunk and restores them from
 * it. Writing pairs each entry's value with its parameter's name, skipping entries whose parameter
 * lookup returns null. Reading stages the parsed values in a copy and moves it into the store only
 * when both the text read and the parse succeed. It then returns the text's end offset, or 0 with
 * the store unchanged.
 */
#include "ABStoreDocument.h"

#include <cstring>

#include "DocumentText.h"
#include "PresetXMLDocument.h"

namespace ferrolith {

namespace {

constexpr const char* kABPresetName = "AB";

const char* EntryName(const CMABStore& store, const iplug::IPluginBase& owner, size_t entry) {
  const iplug::IParam* param = owner.GetParam(store.paramIndices[entry]);
  return param ? param->GetName() : nullptr;
}

} // namespace

bool WriteABStore(const CMABStore& store, const iplug::IPluginBase& owner, iplug::IByteChunk& chunk) {
  PresetXMLDocument doc;
  doc.presetName = kABPresetName;
  for (size_t i = 0; i < store.NumEntries(); ++i)
    if (const char* name = EntryName(store, owner, i)) doc.params.push_back({name, store.storedValues[i]});
  return AppendDocumentText(chunk, doc.Print(PresetXMLIdentityOf(owner)));
}

int ReadABStore(CMABStore& store, const iplug::IPluginBase& owner, const iplug::IByteChunk& chunk, int offset) {
  const auto text = ReadDocumentText(chunk, offset, PresetXMLDocument::kMaxTextBytes);
  if (!text) return 0;
  auto staged = StageABStore(store, owner, text->text);
  if (!staged) return 0;
  store.storedValues = std::move(*staged);
  return text->end;
}

std::optional<std::vector<double>> StageABStore(const CMABStore& store, const iplug::IPluginBase& owner,
                                                std::string_view text) {
  const auto doc = PresetXMLDocument::Parse(text, PresetXMLIdentityOf(owner));
  if (!doc) return std::nullopt;
  std::vector<double> values = store.storedValues;
  for (const PresetXMLParam& param : doc->params) {
    for (size_t i = 0; i < store.NumEntries(); ++i) {
      const char* name = EntryName(store, owner, i);
      // A document name goes to the first entry whose parameter has that name; names with no entry
      // are ignored, and entries the document omits keep their current values.
      if (name && param.name == name) {
        values[i] = param.value;
        break;
      }
    }
  }
  return values;
}

} // namespace ferrolith

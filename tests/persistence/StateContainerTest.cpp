/*
 * Tests the state container written by SerializeStateChunk and read by UnserializeStateChunk. It
 * starts with a RIFF header holding a size, version 1 and the OVCM form type. An OVCS chunk
 * carries the parameter document and an optional OVEA chunk the A/B store document, each with a
 * size, a version and a length-prefixed text padded to an even size. The helpers build and patch
 * containers byte by byte at the fixed offsets of that layout. The tests check the layout,
 * padding, returned positions and byte-exact round trips, and that any damaged, truncated or
 * oversized container is refused with no parameter, slot name or A/B value changed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "ABStoreDocument.h"
#include "PresetXMLDocument.h"
#include "StateContainer.h"
#include "StatePlugin.h"

using namespace ferrolith;

namespace {

// Reads the 32-bit integer at pos and fails the test when the chunk is too short there.
int32_t IntAt(const iplug::IByteChunk& chunk, int pos) {
  int32_t value = 0;
  EXPECT_GT(chunk.Get(&value, pos), 0);
  return value;
}

// Returns the four bytes at pos as text, for comparing chunk ids.
std::string IdAt(const iplug::IByteChunk& chunk, int pos) {
  return std::string(reinterpret_cast<const char*>(chunk.GetData()) + pos, 4);
}

// Overwrites four bytes at pos in place, leaving the chunk size unchanged, so one header field can
// be damaged at a time.
void PatchInt(iplug::IByteChunk& chunk, int pos, int32_t value) { std::memcpy(chunk.GetData() + pos, &value, 4); }

// Replaces the first occurrence at or after startAt with text of the same length, so no size or
// length field goes stale. Passing the A/B chunk's position aims the patch at the second document.
void PatchText(iplug::IByteChunk& chunk, const std::string& from, const std::string& to, int startAt = 0) {
  ASSERT_EQ(from.size(), to.size());
  const std::string_view bytes(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
  const size_t pos = bytes.find(from, static_cast<size_t>(startAt));
  ASSERT_NE(pos, std::string_view::npos) << from;
  std::memcpy(chunk.GetData() + pos, to.data(), to.size());
}

// Overwrites the first value after `startAt` with `text`, keeping every size: the rest of the
// quoted value becomes blanks, which a number reader ignores.
void PatchValue(iplug::IByteChunk& chunk, const std::string& text, int startAt = 0) {
  const std::string_view bytes(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
  // The + 5 steps over val=" to the first character of the value.
  const size_t begin = bytes.find("val=\"", static_cast<size_t>(startAt)) + 5;
  const size_t end = bytes.find('"', begin);
  // The new text must fit the old value: -0.500000 is nine characters, and patched with "nan" it
  // becomes "nan" followed by six blanks.
  ASSERT_GE(end - begin, text.size());
  std::memset(chunk.GetData() + begin, ' ', end - begin);
  std::memcpy(chunk.GetData() + begin, text.data(), text.size());
}

// Where the A/B chunk of a writer's container starts.
int ABChunkPos(const iplug::IByteChunk& chunk) {
  // The parameter chunk size at offset 20 counts the bytes after offset 24, and an odd size is
  // followed by one pad byte. A size of 5009, for example, puts the A/B chunk at 24 + 5009 + 1 =
  // 5034.
  const int32_t size = IntAt(chunk, 20);
  return 24 + size + (size & 1);
}

// Writes id, size, version 1, text length, text and an optional zero pad. The size, 8 + text
// length, covers the version and length fields and the text but not the pad.
void PutBlock(iplug::IByteChunk& chunk, const char* id, const std::string& text) {
  chunk.PutBytes(id, 4);
  chunk.Put(static_cast<int32_t>(8 + text.size()));
  chunk.Put(int32_t{1});
  chunk.Put(static_cast<int32_t>(text.size()));
  chunk.PutBytes(text.data(), static_cast<int>(text.size()));
  if (text.size() & 1) chunk.Put(uint8_t{0});
}

// The RIFF size is patched in last, once all chunks are written, as the count of every byte after
// the first 8. Passing no A/B text gives a container with only the parameter chunk.
iplug::IByteChunk Container(const std::string& parameterText, const std::optional<std::string>& abText) {
  iplug::IByteChunk chunk;
  chunk.PutBytes("RIFF", 4);
  chunk.Put(int32_t{0});
  chunk.Put(int32_t{1});
  chunk.PutBytes("OVCM", 4);
  PutBlock(chunk, "OVCS", parameterText);
  if (abText) PutBlock(chunk, "OVEA", *abText);
  PatchInt(chunk, 4, chunk.Size() - 8);
  return chunk;
}

// Pads a document with blanks to an exact length, so the tests control odd and even sizes; the
// reader accepts trailing blanks after the markup.
std::string Padded(std::string text, size_t size) {
  text.resize(size, ' ');
  return text;
}

} // namespace

TEST(StateContainer, WritesTheRiffLayout) {
  StatePlugin plugin;
  iplug::IByteChunk chunk;
  ASSERT_TRUE(plugin.SerializeStateChunk(chunk));
  EXPECT_EQ(IdAt(chunk, 0), "RIFF");
  EXPECT_EQ(IntAt(chunk, 4), chunk.Size() - 8);
  EXPECT_EQ(chunk.Size() % 2, 0); // never a final pad byte
  EXPECT_EQ(IntAt(chunk, 8), 1);
  EXPECT_EQ(IdAt(chunk, 12), "OVCM");
  EXPECT_EQ(IdAt(chunk, 16), "OVCS");
  // The parameter chunk size is its document length plus the 8 bytes of version and length fields.
  EXPECT_EQ(IntAt(chunk, 20), 8 + IntAt(chunk, 28));
  EXPECT_EQ(IntAt(chunk, 24), 1);
  const int p = ABChunkPos(chunk);
  EXPECT_EQ(IdAt(chunk, p), "OVEA");
  EXPECT_EQ(IntAt(chunk, p + 4), 8 + IntAt(chunk, p + 12));
  EXPECT_EQ(IntAt(chunk, p + 8), 1);
  const int32_t abSize = IntAt(chunk, p + 4);
  // The A/B chunk, together with its pad, ends exactly at the end of the written container.
  EXPECT_EQ(p + 8 + abSize + (abSize & 1), chunk.Size());
}

TEST(StateContainer, PadsOddDocumentsAndReturnsTheEnd) {
  StatePlugin plugin;
  PresetXMLDocument doc;
  doc.params = {{"MB ceil", -1.5}};
  const std::string parameterText = Padded(doc.Print(PresetXMLIdentityOf(plugin)), 5001);
  doc.presetName = "AB";
  const std::string abText = Padded(doc.Print(PresetXMLIdentityOf(plugin)), 2000);
  iplug::IByteChunk chunk = Container(parameterText, abText);
  // 5001 + 8 = 5009, which is odd, so one pad byte follows.
  ASSERT_EQ(IntAt(chunk, 20), 5009);
  // The A/B chunk starts at 24 + 5009 + 1 = 5034.
  ASSERT_EQ(IdAt(chunk, 5034), "OVEA");
  ASSERT_EQ(IntAt(chunk, 5038), 2008);
  // The A/B chunk takes 8 + 2008 bytes from 5034, ending at 7050 with no pad since 2008 is even;
  // the RIFF size is 7050 - 8 = 7042.
  ASSERT_EQ(IntAt(chunk, 4), 7042);
  ASSERT_EQ(chunk.Size(), 7050);
  chunk.Put(int32_t{1}); // the platform's bypass value

  // The read returns 7050, where the container ends, not the chunk size, so a caller finds the
  // appended bypass value right there.
  EXPECT_EQ(plugin.UnserializeStateChunk(chunk, 0), 7050);
  EXPECT_EQ(plugin.GetParam(19)->Value(), -1.5);
  EXPECT_EQ(plugin.abStore.storedValues[129], -1.5); // MB ceil's entry
}

TEST(StateContainer, RestoresAnotherInstanceExactly) {
  const iplug::IByteChunk saved = RandomState(11);
  iplug::IByteChunk stream = saved;
  // A bypass value follows the data, as in a host stream, and the read must stop before it.
  stream.Put(int32_t{1});

  StatePlugin target;
  ASSERT_EQ(target.UnserializeStateChunk(stream, 0), saved.Size());
  EXPECT_EQ(target.GetPreset(0)->name, "Random 11");
  // Writing the restored instance gives the same bytes: nothing was lost or altered.
  iplug::IByteChunk again;
  ASSERT_TRUE(target.SerializeStateChunk(again));
  EXPECT_EQ(again, saved);
}

TEST(StateContainer, ReadsAContainerAtALaterStart) {
  const iplug::IByteChunk saved = RandomState(12);
  iplug::IByteChunk chunk;
  // Seven bytes come before the container, an odd start, and the returned position is absolute: 7
  // plus the container size.
  chunk.PutBytes("1234567", 7);
  chunk.PutChunk(saved);
  StatePlugin target;
  EXPECT_EQ(target.UnserializeStateChunk(chunk, 7), 7 + saved.Size());
  iplug::IByteChunk again;
  target.SerializeStateChunk(again);
  EXPECT_EQ(again, saved);
}

TEST(StateContainer, PresetRecordsRestoreParametersAndLeaveTheABStore) {
  StatePlugin plugin;
  std::vector<double> values(150);
  for (int i = 0; i < 150; ++i) values[static_cast<size_t>(i)] = plugin.GetParam(i)->GetMax();
  iplug::IByteChunk record;
  // A preset record is a container with only the parameter chunk, built from the given values and
  // name.
  StateContainer::WritePresetRecordState(plugin, values, "Loudest", record);
  EXPECT_EQ(IntAt(record, 4), record.Size() - 8);
  // The parameter chunk ends the record, so the record has no A/B chunk.
  EXPECT_EQ(ABChunkPos(record), record.Size());

  // A stored value set before the read must survive it, since the record carries no A/B chunk.
  plugin.abStore.storedValues[3] = 2.0;
  const auto abBefore = plugin.abStore.storedValues;
  EXPECT_EQ(plugin.UnserializeStateChunk(record, 0), record.Size());
  EXPECT_EQ(plugin.GetPreset(0)->name, "Loudest");
  for (int i = 0; i < 150; ++i) EXPECT_EQ(plugin.GetParam(i)->Value(), plugin.GetParam(i)->GetMax()) << i;
  EXPECT_EQ(plugin.abStore.storedValues, abBefore);
}

TEST(StateContainer, ReportsNothingReadWhereNoContainerStarts) {
  StatePlugin plugin;
  const StateSnapshot before = Snapshot(plugin);
  const iplug::IByteChunk saved = RandomState(13);
  iplug::IByteChunk empty;
  EXPECT_EQ(plugin.UnserializeStateChunk(empty, 0), 0);
  // Where no container starts, the read returns the start position unchanged, meaning nothing was
  // read. This holds for negative, mid-container and past-the-end starts alike.
  EXPECT_EQ(plugin.UnserializeStateChunk(saved, -5), -5);
  EXPECT_EQ(plugin.UnserializeStateChunk(saved, 3), 3);
  EXPECT_EQ(plugin.UnserializeStateChunk(saved, saved.Size()), saved.Size());
  EXPECT_EQ(plugin.UnserializeStateChunk(saved, saved.Size() + 100), saved.Size() + 100);
  iplug::IByteChunk rifx = saved;
  // A RIFX header, the big-endian form of RIFF, is not taken as a container, and the read returns
  // the start.
  PatchText(rifx, "RIFF", "RIFX");
  EXPECT_EQ(plugin.UnserializeStateChunk(rifx, 0), 0);
  EXPECT_EQ(Snapshot(plugin), before);
}

// Every damaged container is refused as a whole: parameters, slot name and A/B store keep
// their values, and the result is never a position a caller could read a bypass value at.
TEST(StateContainer, RefusesDamagedContainersWithoutChangingAnything) {
  const iplug::IByteChunk saved = RandomState(14);
  // p and n come from the undamaged state so that cases can patch the A/B header and the parameter
  // document length.
  const int p = ABChunkPos(saved);
  const int32_t n = IntAt(saved, 28);
  using Damage = std::function<void(iplug::IByteChunk&)>;
  // Each case damages one thing: a size beyond the data or short of it, a negative or extreme
  // size, a wrong id or version, a wrong document length, broken markup, another identity, a
  // non-finite value or a NUL, in either document.
  const struct {
    const char* what;
    Damage damage;
  } cases[] = {
      {"RIFF and fewer than 8 bytes", [](auto& c) { c.Resize(11); }},
      {"container version 2", [](auto& c) { PatchInt(c, 8, 2); }},
      {"form type", [](auto& c) { PatchText(c, "OVCM", "OVCX"); }},
      {"container size too large", [](auto& c) { PatchInt(c, 4, c.Size() - 6); }},
      {"container size INT32_MAX", [](auto& c) { PatchInt(c, 4, INT32_MAX); }},
      {"container size negative", [](auto& c) { PatchInt(c, 4, -8); }},
      {"container size INT32_MIN", [](auto& c) { PatchInt(c, 4, INT32_MIN); }},
      {"container size too small", [](auto& c) { PatchInt(c, 4, 4); }},
      {"container size short of the A/B chunk", [p](auto& c) { PatchInt(c, 4, p + 4); }},
      {"parameter chunk id", [](auto& c) { PatchText(c, "OVCS", "OVCZ"); }},
      {"parameter chunk version", [](auto& c) { PatchInt(c, 24, 0); }},
      {"parameter chunk size 0", [](auto& c) { PatchInt(c, 20, 0); }},
      {"parameter chunk without document", [](auto& c) { PatchInt(c, 20, 4); }},
      {"parameter chunk size INT32_MAX", [](auto& c) { PatchInt(c, 20, INT32_MAX); }},
      {"parameter chunk size negative", [](auto& c) { PatchInt(c, 20, -24); }},
      {"document length off by one", [n](auto& c) { PatchInt(c, 28, n + 1); }},
      {"document length negative", [](auto& c) { PatchInt(c, 28, -1); }},
      {"document length INT32_MAX", [](auto& c) { PatchInt(c, 28, INT32_MAX); }},
      {"A/B chunk id", [](auto& c) { PatchText(c, "OVEA", "OVEB"); }},
      {"A/B chunk version", [p](auto& c) { PatchInt(c, p + 8, 2); }},
      {"A/B chunk size INT32_MAX", [p](auto& c) { PatchInt(c, p + 4, INT32_MAX); }},
      {"A/B chunk size negative", [p](auto& c) { PatchInt(c, p + 4, -2); }},
      {"A/B document length", [p](auto& c) { PatchInt(c, p + 12, IntAt(c, p + 12) - 2); }},
      {"malformed parameter XML", [](auto& c) { PatchText(c, "</Parameter>", "</Parameteq>"); }},
      {"malformed A/B XML", [p](auto& c) { PatchText(c, "</Parameter>", "</Parameteq>", p); }},
      {"other plug-in", [](auto& c) { PatchText(c, ">Ferrolith<", ">Ferrolitz<"); }},
      {"other vendor in the A/B document", [p](auto& c) { PatchText(c, ">Orvelon<", ">Orvelom<", p); }},
      {"NaN parameter value", [](auto& c) { PatchValue(c, "nan"); }},
      {"infinite A/B value", [p](auto& c) { PatchValue(c, "-inf", p); }},
      {"overflowing A/B value", [p](auto& c) { PatchValue(c, "1e999", p); }},
      {"NUL inside the parameter document", [](auto& c) { c.GetData()[200] = 0; }},
      {"unbalanced tags", [](auto& c) { PatchText(c, "<PluginVersion>v1.1.1", "<a><a><a><a><a><a><a>"); }},
      {"foreign element among the values",
       [](auto& c) { PatchText(c, "<Param name=\"OS mode\"", "<Para2 name=\"OS mode\""); }},
  };
  for (const auto& c : cases) {
    iplug::IByteChunk chunk = saved;
    c.damage(chunk);
    // Four bytes after the data stand for a host bypass value. A size that overstates the data by
    // a few bytes then still lies inside the chunk, and only the container's own checks can refuse
    // it.
    chunk.Put(int32_t{0});
    StatePlugin target;
    const StateSnapshot before = Snapshot(target);
    // Every case gives kReadFailed, and the target's snapshot is unchanged.
    EXPECT_EQ(target.UnserializeStateChunk(chunk, 0), StateContainer::kReadFailed) << c.what;
    EXPECT_EQ(Snapshot(target), before) << c.what;
  }
}

TEST(StateContainer, RefusesEveryTruncation) {
  const iplug::IByteChunk saved = RandomState(15);
  StatePlugin target;
  const StateSnapshot before = Snapshot(target);
  // Each length from 0 up to one byte short of the whole is tried. The result is 0 where not even
  // a header fits, or a failure, but never a positive end.
  for (int size = 0; size < saved.Size(); ++size) {
    iplug::IByteChunk cut = saved;
    cut.Resize(size);
    EXPECT_LE(target.UnserializeStateChunk(cut, 0), 0) << size;
  }
  EXPECT_EQ(Snapshot(target), before);
}

TEST(StateContainer, RefusesOversizedAndDeepDocuments) {
  StatePlugin plugin;
  PresetXMLDocument doc;
  doc.params = {{"MB ceil", -1.0}};
  // A document length of kMaxTextBytes + 2 is over the limit while the container around it is well
  // formed.
  const std::string huge = Padded(doc.Print(PresetXMLIdentityOf(plugin)), PresetXMLDocument::kMaxTextBytes + 2);
  std::string deep = doc.Print(PresetXMLIdentityOf(plugin));
  std::string nest;
  // 20000 levels of balanced nesting are inserted before the Parameter element.
  for (int i = 0; i < 20000; ++i) nest += "<a>";
  for (int i = 0; i < 20000; ++i) nest += "</a>";
  deep.insert(deep.find("<Parameter>"), nest);
  const StateSnapshot before = Snapshot(plugin);
  EXPECT_EQ(plugin.UnserializeStateChunk(Container(huge, std::nullopt), 0), StateContainer::kReadFailed);
  EXPECT_EQ(plugin.UnserializeStateChunk(Container(deep, std::nullopt), 0), StateContainer::kReadFailed);
  EXPECT_EQ(Snapshot(plugin), before);
}

TEST(StateContainer, KeepsTheABStoreWhenItsChunkHasNoDocument) {
  StatePlugin plugin;
  PresetXMLDocument doc;
  doc.params = {{"MB ceil", -1.0}};
  iplug::IByteChunk chunk = Container(doc.Print(PresetXMLIdentityOf(plugin)), std::nullopt);
  // An A/B chunk of size 4 holds only its version and no document. The reader accepts it and
  // leaves the store as it was, while the parameter document is still applied.
  chunk.PutBytes("OVEA", 4);
  chunk.Put(int32_t{4});
  chunk.Put(int32_t{1});
  // The RIFF size is patched again so that it covers the added chunk.
  PatchInt(chunk, 4, chunk.Size() - 8);
  const auto abBefore = plugin.abStore.storedValues;
  EXPECT_EQ(plugin.UnserializeStateChunk(chunk, 0), chunk.Size());
  EXPECT_EQ(plugin.GetParam(19)->Value(), -1.0);
  EXPECT_EQ(plugin.abStore.storedValues, abBefore);
}

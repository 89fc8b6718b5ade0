// A bounded mutation harness for the state reader: valid states, damaged at random in the ways
// stored data gets damaged (flipped bits, lost and duplicated bytes, cut ends, wild size
// fields, stray markup), must be either restored whole or refused with nothing changed. The
// same holds for what a host hands the plug-in: its own data and the host bypass value after
// it, read exactly as far as that data says, whatever follows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "ByteStream.h"
#include "Ferrolith.h"
#include "ParamIds.h"
#include "PlugInstance.h"
#include "StatePlugin.h"

namespace {

constexpr int kIterations = 3000;

void Mutate(iplug::IByteChunk& chunk, std::mt19937& rng) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::vector<uint8_t> bytes(chunk.GetData(), chunk.GetData() + chunk.Size());
  const int rounds = 1 + pick(4);
  for (int r = 0; r < rounds && !bytes.empty(); ++r) {
    const auto pos = static_cast<size_t>(pick(static_cast<int>(bytes.size())));
    switch (pick(9)) {
      case 0: bytes[pos] ^= static_cast<uint8_t>(1u << pick(8)); break;
      case 1: bytes[pos] = static_cast<uint8_t>(pick(256)); break;
      case 2: bytes.erase(bytes.begin() + static_cast<long>(pos)); break;
      case 3: bytes.insert(bytes.begin() + static_cast<long>(pos), static_cast<uint8_t>(pick(256))); break;
      case 4: bytes.resize(pos); break;
      case 5: { // a size field at one of the header positions, set to an extreme
        const int32_t extremes[] = {0, 1, 4, 7, 8, -1, INT32_MIN, INT32_MAX, INT32_MAX - 7, 1 << 20};
        const size_t at = static_cast<size_t>(4 * pick(8));
        if (at + 4 <= bytes.size()) std::memcpy(&bytes[at], &extremes[pick(10)], 4);
        break;
      }
      case 6: { // markup characters inside the documents
        const char markup[] = "<>/\"'=&!?-[]\0";
        bytes[pos] = static_cast<uint8_t>(markup[pick(sizeof markup - 1)]);
        break;
      }
      case 7: { // a duplicated stretch
        const size_t len = std::min(static_cast<size_t>(1 + pick(64)), bytes.size() - pos);
        std::vector<uint8_t> copy(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos + len));
        bytes.insert(bytes.begin() + static_cast<long>(pos), copy.begin(), copy.end());
        break;
      }
      default: { // a number replaced by a word a reader might take for one
        const char* words[] = {"nan", "inf", "1e999", "-0", "abc", "+-1"};
        const char* word = words[pick(6)];
        for (size_t i = 0; word[i] && pos + i < bytes.size(); ++i) bytes[pos + i] = static_cast<uint8_t>(word[i]);
        break;
      }
    }
  }
  chunk.Clear();
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
}

bool AllValuesSound(StatePlugin& plugin) {
  for (int i = 0; i < plugin.NParams(); ++i) {
    const iplug::IParam* param = plugin.GetParam(i);
    const double v = param->Value();
    if (!std::isfinite(v) || v < param->GetMin() || v > param->GetMax()) return false;
  }
  for (double v : plugin.abStore.storedValues)
    if (!std::isfinite(v)) return false;
  return plugin.abStore.storedValues.size() == plugin.abStore.paramIndices.size() &&
         plugin.GetPreset(0)->name.size() <= 255;
}

} // namespace

TEST(StateFuzz, DamagedStatesAreRestoredWholeOrNotAtAll) {
  const iplug::IByteChunk sources[] = {RandomState(21), RandomState(22), RandomState(23)};
  std::mt19937 rng(20261214);
  int restored = 0;
  for (int i = 0; i < kIterations; ++i) {
    iplug::IByteChunk chunk = sources[i % 3];
    Mutate(chunk, rng);

    StatePlugin target;
    std::mt19937 targetRng(static_cast<uint32_t>(i));
    target.Randomize(targetRng);
    const StateSnapshot before = Snapshot(target);

    const int result = target.UnserializeStateChunk(chunk, 0);
    if (result > 0) {
      ++restored;
      ASSERT_LE(result, chunk.Size()) << "iteration " << i;
      ASSERT_TRUE(AllValuesSound(target)) << "iteration " << i;
    } else {
      ASSERT_EQ(Snapshot(target), before) << "iteration " << i;
    }
  }
  // Some damage (a changed digit, a stray blank) leaves a state that is still sound.
  RecordProperty("restored", restored);
  EXPECT_GT(restored, 0);
  EXPECT_LT(restored, kIterations);
}

namespace {

using Steinberg::kResultOk;
using Steinberg::Vst::IComponent;

// One instance of the product as a host holds it, without editor and without host context.
struct HostedInstance {
  HostedInstance() {
    instance = new iplug::vst3::PlugInstance(std::make_unique<Ferrolith>(iplug::InstanceInfo{}));
    instance->initialize(nullptr);
  }
  ~HostedInstance() {
    instance->terminate();
    instance->release();
  }
  HostedInstance(const HostedInstance&) = delete;
  HostedInstance& operator=(const HostedInstance&) = delete;

  std::vector<uint8_t> State() const {
    ferrolith::host::ByteStream stream;
    EXPECT_EQ(instance->getState(&stream), kResultOk);
    return stream.Bytes();
  }
  Steinberg::tresult Restore(const std::vector<uint8_t>& bytes) const {
    ferrolith::host::ByteStream stream(bytes);
    return instance->setState(&stream);
  }
  bool Bypassed() const { return instance->getParamNormalized(iplug::vst3::PlugInstance::kBypassParamId) > 0.5; }

  iplug::vst3::PlugInstance* instance;
};

} // namespace

TEST(StateFuzz, HostStreamsAreReadExactlyToTheEndTheirDataGives) {
  // A source state with settings of its own and the host bypass on.
  HostedInstance source;
  source.instance->setParamNormalized(kClip0Ceiling_dBFS, 0.3);
  source.instance->setParamNormalized(kOSMode, 0.25);
  source.instance->setParamNormalized(iplug::vst3::PlugInstance::kBypassParamId, 1.0);
  const std::vector<uint8_t> good = source.State();
  ASSERT_GT(good.size(), 8u);
  ASSERT_EQ(good[good.size() - 4], 1);
  std::vector<uint8_t> goodUnbypassed = good;
  goodUnbypassed[good.size() - 4] = 0;

  HostedInstance target;
  std::mt19937 rng(20261216);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto randomBytes = [&](int n) {
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(pick(256));
    return bytes;
  };

  // Bytes after the data are left alone, whatever they are: the bypass comes from where the
  // data ends.
  for (int i = 0; i < 40; ++i) {
    const std::vector<uint8_t>& base = i % 2 ? good : goodUnbypassed;
    std::vector<uint8_t> trailing = base;
    const std::vector<uint8_t> extra = randomBytes(1 + pick(64));
    trailing.insert(trailing.end(), extra.begin(), extra.end());
    trailing.back() |= 1; // never a bypass value of 0 where the stream ends
    ASSERT_EQ(target.Restore(trailing), kResultOk) << "iteration " << i;
    EXPECT_EQ(target.Bypassed(), &base == &good) << "iteration " << i;
    EXPECT_EQ(target.State(), base) << "iteration " << i;
  }

  // A stream shorter than its data says, damaged bytes or no state at all: refused with nothing
  // changed, or (damage that leaves a sound state) restored whole.
  int refused = 0;
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> bytes;
    switch (i % 3) {
      case 0: bytes.assign(good.begin(), good.begin() + pick(static_cast<int>(good.size()))); break;
      case 1: {
        iplug::IByteChunk chunk;
        chunk.PutBytes(good.data(), static_cast<int>(good.size()));
        Mutate(chunk, rng);
        bytes.assign(chunk.GetData(), chunk.GetData() + chunk.Size());
        break;
      }
      default: bytes = randomBytes(pick(2 * static_cast<int>(good.size())));
    }
    const std::vector<uint8_t> before = target.State();
    if (target.Restore(bytes) == kResultOk) {
      const std::vector<uint8_t> after = target.State();
      EXPECT_FALSE(after.empty()) << "iteration " << i;
    } else {
      ++refused;
      ASSERT_EQ(target.State(), before) << "iteration " << i;
    }
  }
  EXPECT_GT(refused, 200);
}

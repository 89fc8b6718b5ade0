/*
 * Implements the small test plug-in and the two global hooks the binding calls to describe and
 * build it. The constructor declares six parameters of different kinds: continuous, enumerated,
 * stepped, not automatable and curve-shaped. Processing scales two channels by the Gain value.
 * Each callback appends to the public records that tests read afterwards. Latency follows the
 * Latency parameter on host or preset changes, on reset and on activation. The state chunk is a
 * magic value, a parameter count and then the plain values, and StateChunkEnd measures that same
 * layout without reading it.
 */
#include "TestPlug.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "FactoryDescription.h"

namespace testplug {

namespace {

// Both chunk readers refuse any chunk that does not start with this value.
constexpr int32_t kStateMagic = 0x54505374; // "TPst"
// One-shot switch: MakePlugInstance clears it before it throws, so only the next construction
// fails.
bool gFailNextConstruction = false;

// nParams comes from kNumParams, so the config always matches the enum of parameter indices.
iplug::Config MakeConfig() {
  iplug::Config config;
  config.nParams = kNumParams;
  config.pluginName = "FerrolithTest";
  config.productName = "FerrolithTest";
  config.mfrName = "Tests";
  return config;
}

} // namespace

void FailNextConstruction(bool fail) { gFailNextConstruction = fail; }

TestPlug::TestPlug(const iplug::InstanceInfo& info) : iplug::IPlugVST3(info, MakeConfig()) {
  GetParam(kGain)->Declare("Gain", 0.0, -24.0, 24.0, 0.1, "dB", 0, "Main");
  GetParam(kMode)->DeclareEnum("Mode", 0, 3, "", 0, "Shape");
  GetParam(kMode)->SetDisplayText(0, "Soft");
  GetParam(kMode)->SetDisplayText(1, "Hard");
  GetParam(kMode)->SetDisplayText(2, "Tube");
  // Mix runs from 0 to 100 in steps of 1, and the plain value 0 displays as "Dry" rather than as a
  // number.
  GetParam(kMix)->Declare("Mix", 100.0, 0.0, 100.0, 1.0, "%", iplug::IParam::kFlagStepped, "Main");
  GetParam(kMix)->SetDisplayText(0.0, "Dry");
  GetParam(kScale)->Declare("Scale", 1.0, 0.5, 2.0, 0.25, "x", iplug::IParam::kFlagCannotAutomate);
  GetParam(kDrive)->Declare("Drive", 1.0, 0.0, 10.0, 0.01, "x", 0, "Shape", iplug::IParam::ShapePowCurve(2.0));
  GetParam(kLatency)->Declare("Latency", 0.0, 0.0, 1000.0, 1.0, "smp",
                              iplug::IParam::kFlagStepped | iplug::IParam::kFlagCannotAutomate);
}

void TestPlug::ProcessAudioBlock(double** inputs, double** outputs, int nFrames) {
  blockSizes.push_back(nFrames);
  // Reading MXCSR inside the block lets tests see the floating-point control mode the binding put
  // in place around processing.
  floatModeInBlock = _mm_getcsr();
  // Gain is converted from dB once per block, so a change inside a block only takes effect at the
  // next one. For example, 6 dB gives 10^0.3 ≈ 1.995 and 0 dB gives 1.
  const double gain = std::pow(10.0, GetParam(kGain)->Value() / 20.0);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < nFrames; ++i) outputs[c][i] = inputs[c][i] * gain;
}

void TestPlug::OnParameterChange(int paramIdx, int source, int sampleOffset) {
  const iplug::IParam* param = GetParam(paramIdx);
  // The value is read after the change has landed. A null param records 0.0.
  changes.push_back({paramIdx, source, sampleOffset, param ? param->Value() : 0.0});
  // Only host and preset-recall changes re-report latency; changes from any other source leave it
  // alone.
  if (paramIdx == kLatency && (source == iplug::kHost || source == iplug::kPresetRecall)) ReportLatencyParam();
  // A mode the host sets through the controller on the main thread moves the mix with it, as a
  // plug-in's own linked change: the host hears it as edits.
  if (paramIdx == kMode && source == iplug::kHost && sampleOffset < 0 && IsMainThread())
    SetParameterValue(kMix, GetParam(kMode)->GetNormalized());
}

// Reset and activation both recompute latency, so a Latency value set while inactive still reaches
// the host.
void TestPlug::ResetProcessing() {
  ++resets;
  ReportLatencyParam();
}

void TestPlug::OnSetActive(bool active) {
  activeCalls.push_back(active);
  ReportLatencyParam();
}

void TestPlug::ReportLatencyParam() {
  // Comparing first means SetLatency is called only on a real change. For example, Latency at 64
  // while 0 is reported calls SetLatency(64), and an immediate repeat does nothing.
  if (GetParam(kLatency)->Int() != GetLatency()) SetLatency(GetParam(kLatency)->Int());
}

// The layout is an int32 magic, an int32 count, then one double per parameter in index order; this
// is the layout StateChunkEnd measures.
bool TestPlug::SerializeStateChunk(iplug::IByteChunk& chunk) const {
  chunk.Put(kStateMagic);
  chunk.Put(static_cast<int32_t>(NParams()));
  for (int i = 0; i < NParams(); ++i) chunk.Put(GetParam(i)->Value());
  return true;
}

// Values go into a temporary vector and are applied only once every one of them has been read and
// is finite. A truncated chunk, or one with a NaN, therefore leaves the parameters untouched. The
// count must equal NParams exactly; the method returns the position after the last value, or -1.
int TestPlug::UnserializeStateChunk(const iplug::IByteChunk& chunk, int startPos) {
  int32_t magic = 0, count = 0;
  int pos = chunk.Get(&magic, startPos);
  if (pos < 0 || magic != kStateMagic) return -1;
  pos = chunk.Get(&count, pos);
  if (pos < 0 || count != NParams()) return -1;
  std::vector<double> values(static_cast<size_t>(count));
  for (auto& v : values) {
    pos = chunk.Get(&v, pos);
    if (pos < 0 || !std::isfinite(v)) return -1;
  }
  for (int i = 0; i < count; ++i) GetParam(i)->Set(values[static_cast<size_t>(i)]);
  return pos;
}

// Magic, count, then count values.
int TestPlug::StateChunkEnd(const iplug::IByteChunk& chunk, int startPos) const {
  int32_t magic = 0, count = 0;
  int pos = chunk.Get(&magic, startPos);
  if (pos < 0 || magic != kStateMagic) return -1;
  pos = chunk.Get(&count, pos);
  // A negative count is refused before the multiplication below uses it.
  if (pos < 0 || count < 0 || count > NParams()) return -1;
  // For example, a start at 0 with six values gives 4 + 4 + 6 × 8 = 56, which is refused when the
  // chunk holds fewer bytes.
  const int end = pos + count * static_cast<int>(sizeof(double));
  return end > chunk.Size() ? -1 : end;
}

// The match is a case-sensitive substring search on the host's name, and the first match wins. Any
// other name gives 0.
int TestPlug::HostCodeFromName(const char* name) const {
  const std::string n = name;
  if (n.find("Ardour") != std::string::npos) return 28;
  if (n.find("WaveLab") != std::string::npos) return 31;
  if (n.find("Audacity") != std::string::npos) return 39;
  return 0;
}

} // namespace testplug

namespace iplug {

// The description is built once, on the first call, through the static's initializing lambda. The
// compatibility class copies every audio-module field and then overrides only its uid and
// category.
const FactoryDescription& GetFactoryDescription() {
  static const FactoryDescription description = [] {
    FactoryDescription d;
    d.vendor = "Test Vendor";
    d.url = "https://example.org";
    d.email = "test@example.org";
    d.flags = 16;
    d.audioModule.uidWords = {0x11111111, 0x22222222, 0x54657374, 0x506c7567};
    d.audioModule.category = "Audio Module Class";
    d.audioModule.name = "FerrolithTest";
    d.audioModule.classFlags = 2;
    d.audioModule.subCategories = "Fx|Dynamics";
    d.audioModule.version = "0.0.1";
    d.audioModule.sdkVersion = "VST 3.7.11";
    d.compatibility = d.audioModule;
    d.compatibility.uidWords = {0x33333333, 0x44444444, 0x54657374, 0x506c7567};
    d.compatibility.category = "Plugin Compatibility Class";
    d.compatibilityJSON = R"([{"New": "1111111122222222546573745", "Old" : ["0", ] , }])";
    return d;
  }();
  return description;
}

// Either the one-shot flag or the environment variable makes construction throw. The flag is
// cleared, but the variable is not, so every construction fails while it is set.
IPlugVST3* MakePlugInstance(const InstanceInfo& info) {
  if (testplug::gFailNextConstruction || std::getenv("FERROLITH_TEST_PLUG_FAIL")) {
    testplug::gFailNextConstruction = false;
    throw std::runtime_error("construction failed on purpose");
  }
  return new testplug::TestPlug(info);
}

} // namespace iplug

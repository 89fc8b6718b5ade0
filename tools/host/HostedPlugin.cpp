/*
 * Wraps one plug-in object. Create obtains the component from the factory, initialises it, and
 * asks the same object for its audio processor and edit controller; the destructor stops, releases
 * the three, and terminates only what was initialised. Start proposes buses, sets up and
 * activates. Stop and Resume toggle activity, tracked by mActive so repeated calls do nothing.
 * Process fills VST3 buffers from sample vectors, and state and parameter text pass through the
 * component and controller.
 */
#include "HostedPlugin.h"

#include <chrono>

#include "ByteStream.h"
#include "Utf16Text.h"

namespace ferrolith::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::string ToUtf8(const TChar* text) { return iplug::vst3::FromUtf16(text); }

std::unique_ptr<HostedPlugin> HostedPlugin::Create(IPluginFactory* factory, const TUID cid, FUnknown* hostContext,
                                                   std::string& error) {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<HostedPlugin> plugin(new HostedPlugin);
  if (factory->createInstance(cid, IComponent::iid, reinterpret_cast<void**>(&plugin->mComponent)) != kResultOk ||
      !plugin->mComponent) {
    // Cleared so the destructor, run as this null return drops `plugin`, does not release whatever
    // the factory left there.
    plugin->mComponent = nullptr;
    error = "the factory did not create the component";
    return nullptr;
  }
  // On refusal mInitialized stays false, so the destructor releases without calling terminate.
  if (plugin->mComponent->initialize(hostContext) != kResultOk) {
    error = "the component refused to initialise";
    return nullptr;
  }
  plugin->mInitialized = true;
  if (plugin->mComponent->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&plugin->mProcessor)) !=
      kResultOk) {
    plugin->mProcessor = nullptr;
    error = "the component is no audio processor";
    return nullptr;
  }
  if (plugin->mComponent->queryInterface(IEditController::iid, reinterpret_cast<void**>(&plugin->mController)) !=
      kResultOk) {
    plugin->mController = nullptr;
    error = "the component is not its own edit controller";
    return nullptr;
  }
  return plugin;
}

HostedPlugin::~HostedPlugin() {
  Stop();
  if (mController) mController->release();
  if (mProcessor) mProcessor->release();
  if (mComponent) {
    if (mInitialized) mComponent->terminate();
    mComponent->release();
  }
}

bool HostedPlugin::Start(double sampleRate, int maxBlock, int channels, bool use64Bit, bool offline) {
  Stop();
  // Any count other than 1 proposes stereo, 6 included.
  SpeakerArrangement arr = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
  if (mProcessor->setBusArrangements(&arr, 1, &arr, 1) != kResultTrue) return false;
  mUse64Bit = use64Bit;
  // SetUp reads mUse64Bit, so it is set first.
  if (!SetUp(sampleRate, maxBlock, offline)) return false;
  mComponent->activateBus(kAudio, kInput, 0, true);
  mComponent->activateBus(kAudio, kOutput, 0, true);
  return Resume();
}

bool HostedPlugin::SetUp(double sampleRate, int maxBlock, bool offline) {
  ProcessSetup setup{offline ? kOffline : kRealtime, mUse64Bit ? kSample64 : kSample32, maxBlock, sampleRate};
  if (mProcessor->setupProcessing(setup) != kResultOk) return false;
  mOfflineSetUp = offline;
  return true;
}

bool HostedPlugin::Resume() {
  if (mActive) return true;
  if (mComponent->setActive(true) != kResultOk) return false;
  mActive = true;
  // The offline mode of the last SetUp takes effect here. A SetUp made while active therefore
  // changes nothing Process reports until the next Stop and Resume.
  mOffline = mOfflineSetUp;
  mProcessor->setProcessing(true);
  return true;
}

void HostedPlugin::Stop() {
  if (!mActive) return;
  // Processing stops before the component is deactivated, the reverse of Resume.
  mProcessor->setProcessing(false);
  mComponent->setActive(false);
  mActive = false;
}

template <typename Sample>
tresult HostedPlugin::ProcessAny(const std::vector<std::vector<Sample>>& in, std::vector<std::vector<Sample>>& out,
                                 int nFrames, IParameterChanges* changes, ProcessContext* context) {
  out.resize(in.size());
  std::vector<Sample*> inPtrs, outPtrs;
  for (size_t c = 0; c < in.size(); ++c) {
    out[c].resize(in[c].size());
    // The buses take non-const pointers; the input samples are only passed, not written here.
    inPtrs.push_back(const_cast<Sample*>(in[c].data()));
    outPtrs.push_back(out[c].data());
  }
  AudioBusBuffers inBus, outBus;
  inBus.numChannels = outBus.numChannels = static_cast<int32>(in.size());
  if constexpr (sizeof(Sample) == 8) {
    inBus.channelBuffers64 = inPtrs.data();
    outBus.channelBuffers64 = outPtrs.data();
  } else {
    inBus.channelBuffers32 = inPtrs.data();
    outBus.channelBuffers32 = outPtrs.data();
  }
  ProcessData data;
  data.processMode = mOffline ? kOffline : kRealtime;
  data.symbolicSampleSize = sizeof(Sample) == 8 ? kSample64 : kSample32;
  data.numSamples = nFrames;
  // Zero frames pass no buses at all, only the parameter changes and context.
  data.numInputs = nFrames > 0 ? 1 : 0;
  data.numOutputs = nFrames > 0 ? 1 : 0;
  data.inputs = nFrames > 0 ? &inBus : nullptr;
  data.outputs = nFrames > 0 ? &outBus : nullptr;
  data.inputParameterChanges = changes;
  data.processContext = context;
  // Only the process call itself is timed; the buffer building above is excluded.
  const auto start = std::chrono::steady_clock::now();
  const tresult result = mProcessor->process(data);
  mProcessSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

tresult HostedPlugin::Process(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out,
                              int nFrames, IParameterChanges* changes, ProcessContext* context) {
  return ProcessAny(in, out, nFrames, changes, context);
}

tresult HostedPlugin::Process(const std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out,
                              int nFrames, IParameterChanges* changes, ProcessContext* context) {
  return ProcessAny(in, out, nFrames, changes, context);
}

bool HostedPlugin::GetState(std::vector<uint8_t>& bytes) const {
  ByteStream stream;
  if (mComponent->getState(&stream) != kResultOk) return false;
  // The stream lives on this stack frame, so its bytes are copied out before it goes.
  bytes = stream.Bytes();
  return true;
}

tresult HostedPlugin::SetState(const std::vector<uint8_t>& bytes) const {
  // A fresh stream starts at position 0, so the plug-in reads from the first byte.
  ByteStream stream(bytes);
  return mComponent->setState(&stream);
}

std::vector<ParameterInfo> HostedPlugin::Parameters() const {
  std::vector<ParameterInfo> params;
  for (int32 i = 0; i < mController->getParameterCount(); ++i) {
    ParameterInfo info{};
    // Indices the controller refuses are skipped, so the list can be shorter than the count.
    if (mController->getParameterInfo(i, info) == kResultOk) params.push_back(info);
  }
  return params;
}

bool HostedPlugin::FindParameter(const std::string& title, ParameterInfo& info) const {
  // Titles are compared as exact UTF-8 bytes, and the list is fetched anew on each call; with
  // duplicate titles the first wins.
  for (const auto& p : Parameters())
    if (ToUtf8(p.title) == title) {
      info = p;
      return true;
    }
  return false;
}

bool HostedPlugin::ReadValue(const std::string& title, const std::string& valueText, ParameterInfo& info,
                             ParamValue& normalized, std::string& error) const {
  if (!FindParameter(title, info)) {
    error = "no parameter is called \"" + title + "\"";
    return false;
  }
  String128 text{};
  iplug::vst3::CopyToString128(valueText, text);
  if (mController->getParamValueByString(info.id, text, normalized) != kResultOk) {
    error = "\"" + valueText + "\" is no value of \"" + title + "\"";
    return false;
  }
  return true;
}

std::string HostedPlugin::ValueText(ParamID id, double normalized) const {
  String128 text{};
  // A refusal yields empty text, which a caller cannot tell from an empty display text.
  if (mController->getParamStringByValue(id, normalized, text) != kResultOk) return {};
  return ToUtf8(text);
}

} // namespace ferrolith::host

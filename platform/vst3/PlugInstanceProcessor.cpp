// The instance's component and audio-processor side: buses, processing set-up and process().

#include <algorithm>

#include "HostCallScope.h"
#include "PlugInstance.h"
#include "Utf16Text.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

namespace iplug::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Any channel count other than 1 maps to stereo, so 2 gives stereo and 1 gives mono;
// setBusArrangements only stores counts of 1 or 2, except for hosts that take any arrangement,
// where the counts are left as they are.
SpeakerArrangement ArrangementFor(int channels) { return channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo; }

// Only the audio bus at index 0 exists in each direction, matching getBusCount below.
bool IsAudioMainBus(MediaType type, int32 index) { return type == kAudio && index == 0; }

} // namespace

// Returning kResultFalse means there is no separate controller class; the host uses this same
// object's controller interfaces.
tresult PLUGIN_API PlugInstance::getControllerClassId(TUID /*classId*/) {
  return kResultFalse; // the component is its own controller
}

tresult PLUGIN_API PlugInstance::setIoMode(IoMode /*mode*/) {
  const HostCallScope call(*this);
  return kResultOk;
}

// One audio bus per direction and no event buses, whatever the direction asked.
int32 PLUGIN_API PlugInstance::getBusCount(MediaType type, BusDirection /*dir*/) { return type == kAudio ? 1 : 0; }

tresult PLUGIN_API PlugInstance::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
  const HostCallScope call(*this);
  // A non-audio type or any index other than 0 is refused before the bus info is touched.
  if (!IsAudioMainBus(type, index)) return kInvalidArgument;
  bus.mediaType = kAudio;
  bus.direction = dir;
  // The count reflects the plug-in's current channel counts, which an accepted setBusArrangements
  // may have changed.
  bus.channelCount = dir == kInput ? mPlug->NInChannels() : mPlug->NOutChannels();
  CopyToString128(dir == kInput ? "Input" : "Output", bus.name);
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

tresult PLUGIN_API PlugInstance::getRoutingInfo(RoutingInfo& /*inInfo*/, RoutingInfo& /*outInfo*/) {
  return kNotImplemented;
}

tresult PLUGIN_API PlugInstance::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
  const HostCallScope call(*this);
  if (!IsAudioMainBus(type, index)) return kInvalidArgument;
  (dir == kInput ? mInputBusActive : mOutputBusActive) = state != 0;
  return kResultOk;
}

tresult PLUGIN_API PlugInstance::setActive(TBool state) {
  // The plug-in's active flag is set before OnSetActive runs, so the callback already sees the new
  // state.
  const HostCallScope call(*this, HostCallScope::Kind::kServing);
  try {
    mPlug->SetActiveFlag(state != 0);
    mPlug->OnSetActive(state != 0);
    // The activation prepares for the set-up made while inactive; the deactivation only stops.
    if (state) mPlug->ResetProcessing();
    else mPlug->StopProcessing();
  } catch (...) {
    return kInternalError;
  }
  return kResultOk;
}

tresult PLUGIN_API PlugInstance::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                    SpeakerArrangement* outputs, int32 numOuts) {
  const HostCallScope call(*this);
  // These hosts propose what their track has and expect it taken; the buses stay as they are
  // and process() adapts to the channels it is given.
  if (HostTakesAnyArrangement()) return kResultTrue;
  // Exactly one input and one output arrangement are needed, matching the single main bus per
  // direction.
  if (numIns != 1 || numOuts != 1 || !inputs || !outputs) return kResultFalse;
  const int32 nIn = SpeakerArr::getChannelCount(inputs[0]);
  const int32 nOut = SpeakerArr::getChannelCount(outputs[0]);
  // The channel configurations are mono to mono and stereo to stereo.
  if (nIn != nOut || (nIn != 1 && nIn != 2)) return kResultFalse;
  mPlug->SetChannelCounts(nIn, nOut);
  return kResultTrue;
}

tresult PLUGIN_API PlugInstance::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
  const HostCallScope call(*this);
  // The direction is not checked: anything other than kInput is answered with the output count.
  if (index != 0) return kInvalidArgument;
  arr = ArrangementFor(dir == kInput ? mPlug->NInChannels() : mPlug->NOutChannels());
  return kResultOk;
}

tresult PLUGIN_API PlugInstance::canProcessSampleSize(int32 symbolicSampleSize) {
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API PlugInstance::getLatencySamples() {
  const HostCallScope call(*this);
  // A negative latency from the plug-in is reported as 0 rather than wrapping to a huge unsigned
  // value.
  return static_cast<uint32>(std::max(mPlug->GetLatency(), 0));
}

uint32 PLUGIN_API PlugInstance::getTailSamples() { return kNoTail; }

tresult PLUGIN_API PlugInstance::setupProcessing(ProcessSetup& setup) {
  const HostCallScope call(*this, HostCallScope::Kind::kServing);
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) return kResultFalse;
  if (!(setup.sampleRate > 0.0 && setup.sampleRate <= kMaxSampleRate) || setup.maxSamplesPerBlock <= 0)
    return kResultFalse; // NaN compares false: refused too
  try {
    // If the host asks for more frames than kMaxBlockFrames, buffers are sized to the limit and
    // ProcessAudio splits larger blocks into pieces.
    const int maxFrames = std::min<int32>(setup.maxSamplesPerBlock, kMaxBlockFrames);
    // process() takes this mutex only with try_to_lock, so while the buffers are reallocated here
    // the audio thread outputs silence instead of waiting.
    std::lock_guard lock(mBuffersMutex);
    mBuffers.Allocate(maxFrames);
    mPlug->SetSampleRate(setup.sampleRate);
    mPlug->SetBlockSize(maxFrames);
    mPlug->SetRenderingOffline(setup.processMode == kOffline);
    // Hosts set up an inactive instance and then activate it, which prepares for the set-up; a
    // host that sets up an active one has it prepared here.
    if (mPlug->IsActive()) mPlug->ResetProcessing();
  } catch (...) {
    return kInternalError;
  }
  return kResultOk;
}

// Starting processing needs nothing extra; only stopping is passed on to the plug-in.
tresult PLUGIN_API PlugInstance::setProcessing(TBool state) {
  const HostCallScope call(*this, HostCallScope::Kind::kServing);
  if (!state) {
    try {
      mPlug->StopProcessing();
    } catch (...) {
      return kInternalError;
    }
  }
  return kResultOk;
}

tresult PLUGIN_API PlugInstance::process(ProcessData& data) {
  const HostCallScope call(*this, HostCallScope::Kind::kProcess);
  // A negative count is refused before any parameter or bypass change is applied.
  if (data.numSamples < 0) return kInvalidArgument;
  try {
    // Applied before the queued changes, so a bypass point in this block's queue overrides the
    // controller's value.
    SetBypassFromHost(mHostBypass.load()); // as the controller last heard it
    ApplyParameterChanges(data.inputParameterChanges);
    // With zero samples the host only delivers parameter changes; no audio buffers are touched.
    if (data.numSamples == 0) return kResultOk; // a parameter flush
    mPlug->SetRenderingOffline(data.processMode == kOffline);
    UpdateTimeInfo(data.processContext);
    ProcessAudio(data);
  } catch (...) {
    return kInternalError;
  }
  return kResultOk;
}

// Every point of every queue is applied in order and passes its sample offset to
// OnParameterChange; a parameter's value after the loop is the last point's value.
void PlugInstance::ApplyParameterChanges(IParameterChanges* changes) {
  if (!changes) return;
  const int32 nQueues = changes->getParameterCount();
  for (int32 q = 0; q < nQueues; ++q) {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue) continue;
    const ParamID id = queue->getParameterId();
    const int32 nPoints = queue->getPointCount();
    for (int32 p = 0; p < nPoints; ++p) {
      int32 offset = 0;
      ParamValue value = 0.0;
      // A point that cannot be read is skipped; ids that are neither bypass nor a plug-in
      // parameter are ignored.
      if (queue->getPoint(p, offset, value) != kResultOk) continue;
      if (id == kBypassParamId) {
        // Also stored so the controller side and saved state report the bypass the processor took.
        mHostBypass.store(value > 0.5);
        SetBypassFromHost(value > 0.5);
      } else if (id < static_cast<ParamID>(mPlug->NParams())) {
        const int idx = static_cast<int>(id);
        mPlug->GetParam(idx)->SetNormalized(value);
        mPlug->OnParameterChange(idx, iplug::kHost, offset);
      }
    }
  }
}

void PlugInstance::SetBypassFromHost(bool bypassed) {
  // process() calls this on every block, so the guard keeps OnBypassChange to real changes only.
  if (bypassed == mPlug->GetBypassed()) return;
  mPlug->SetBypassed(bypassed);
  mPlug->OnBypassChange();
}

void PlugInstance::UpdateTimeInfo(const ProcessContext* context) {
  if (!context) return;
  iplug::ITimeInfo info = mPlug->GetTimeInfo();
  // Without a valid tempo flag the previous tempo is kept; position and transport flags are
  // overwritten each block.
  if (context->state & ProcessContext::kTempoValid) info.tempo = context->tempo;
  info.samplePos = static_cast<double>(context->projectTimeSamples);
  info.transportIsRunning = (context->state & ProcessContext::kPlaying) != 0;
  info.transportIsLooping = (context->state & ProcessContext::kCycleActive) != 0;
  mPlug->SetTimeInfo(info);
}

void PlugInstance::ProcessAudio(ProcessData& data) {
  const bool is64 = data.symbolicSampleSize == kSample64;
  AudioBusBuffers* outBus = data.numOutputs > 0 ? data.outputs : nullptr;
  // try_to_lock keeps the audio thread from blocking on setupProcessing.
  std::unique_lock buffersLock(mBuffersMutex, std::try_to_lock);
  // MaxFrames of 0 means setupProcessing never allocated the buffers.
  if (!buffersLock.owns_lock() || mBuffers.MaxFrames() == 0) {
    // Processing is being set up, or never was: answer with silence rather than run unprepared.
    if (outBus)
      for (int32 c = 0; c < outBus->numChannels; ++c) {
        // Channels whose buffer pointer is null are skipped, for either sample size.
        if (is64 && outBus->channelBuffers64 && outBus->channelBuffers64[c])
          std::fill_n(outBus->channelBuffers64[c], data.numSamples, 0.0);
        if (!is64 && outBus->channelBuffers32 && outBus->channelBuffers32[c])
          std::fill_n(outBus->channelBuffers32[c], data.numSamples, 0.0f);
      }
    return;
  }
  const AudioBusBuffers* inBus = data.numInputs > 0 ? data.inputs : nullptr;
  // When the host ignores bus activation both buses are treated as active regardless of
  // activateBus calls.
  const bool allActive = HostIgnoresBusActivation();
  const bool inputActive = allActive || mInputBusActive;
  const bool outputActive = allActive || mOutputBusActive;
  iplug::ITimeInfo info = mPlug->GetTimeInfo();
  // Blocks larger than the prepared size are processed in pieces.
  for (int32 done = 0; done < data.numSamples;) {
    // For 1000 samples with 256 prepared frames the pieces are 256, 256, 256 and 232.
    const int n = std::min(data.numSamples - done, mBuffers.MaxFrames());
    mBuffers.LoadInputs(inBus, is64, inputActive, done, n);
    mPlug->ProcessAudioBlock(mBuffers.Inputs(), mBuffers.Outputs(), n);
    if (outputActive) mBuffers.StoreOutputs(outBus, is64, done, n);
    done += n;
    // The sample position advances only between pieces, so in that example it moves by 256 three
    // times; the next block's UpdateTimeInfo sets it afresh from the host.
    if (done < data.numSamples) {
      info.samplePos += n;
      mPlug->SetTimeInfo(info);
    }
  }
}

} // namespace iplug::vst3

// The instance's stored state: the plug-in's own chunk followed by the 4-byte bypass value,
// the same for the component and the controller.

#include "PlugInstance.h"
#include "StateStream.h"

namespace iplug::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kBypassBytes = sizeof(int32_t);

} // namespace

tresult PLUGIN_API PlugInstance::getState(IBStream* state) {
  ServeWithoutRunLoop();
  return WriteState(state);
}

tresult PLUGIN_API PlugInstance::setState(IBStream* state) { return ReadState(state); }

tresult PlugInstance::WriteState(IBStream* state) {
  if (!state) return kInvalidArgument;
  try {
    IByteChunk chunk;
    if (!mPlug->SerializeStateChunk(chunk)) return kResultFalse;
    chunk.Put(static_cast<int32_t>(mHostBypass.load() ? 1 : 0));
    return WriteStateStream(state, chunk) ? kResultOk : kResultFalse;
  } catch (...) {
    return kInternalError;
  }
}

tresult PlugInstance::ReadState(IBStream* state) {
  if (!state) return kInvalidArgument;
  try {
    IByteChunk stored;
    if (!ReadStateStream(state, HostFailsReadsWithData(), stored)) return kResultFalse;
    // The bypass value is the last four bytes. Checking that they are there before the plug-in
    // reads anything means a short chunk is refused without any change.
    const int bodySize = stored.Size() - kBypassBytes;
    if (bodySize < 0) return kResultFalse;
    int32_t bypass = 0;
    if (stored.Get(&bypass, bodySize) < 0) return kResultFalse;
    IByteChunk body;
    body.PutBytes(stored.GetData(), bodySize);
    // Nothing read (no container there) is a failure too: never "restored, bypassed".
    if (mPlug->UnserializeStateChunk(body, 0) <= 0) return kResultFalse;
    mHostBypass.store(bypass != 0);
    SetBypassFromHost(bypass != 0);
    mPlug->OnAllParametersChanged(iplug::kPresetRecall);
  } catch (...) {
    return kInternalError;
  }
  InformHostOfParameterValuesChange();
  ServeWithoutRunLoop();
  return kResultOk;
}

} // namespace iplug::vst3

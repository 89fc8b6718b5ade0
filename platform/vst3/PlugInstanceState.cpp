// The instance's stored state: the plug-in's own chunk followed by the 4-byte bypass value,
// the same for the component and the controller. A restore reads the bypass value where the
// plug-in's chunk says it ends; bytes after it are left alone (a later version may append).
// Saves and restores are one step each, on whatever thread the host calls them; the host is
// told of a restore only after its call returned.

#include "HostCallScope.h"
#include "PlugInstance.h"
#include "StateStream.h"

namespace iplug::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kBypassBytes = sizeof(int32_t);

} // namespace

// Neither serves pending notices: hosts save and restore inside their own locks (Ardour's preset
// load calls setState, setComponentState, the controller's setState and getParamNormalized in
// one sequence under a lock of its own).
tresult PLUGIN_API PlugInstance::getState(IBStream* state) {
  const HostCallScope call(*this);
  return WriteState(state);
}

tresult PLUGIN_API PlugInstance::setState(IBStream* state) {
  const HostCallScope call(*this);
  return ReadState(state);
}

tresult PlugInstance::WriteState(IBStream* state) {
  if (!state) return kInvalidArgument;
  try {
    const std::lock_guard lock(mPlug->PresetMutex());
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
    const std::lock_guard lock(mPlug->PresetMutex());
    IByteChunk stored;
    if (!ReadStateStream(state, HostFailsReadsWithData(), stored)) return kResultFalse;
    // Checking that the plug-in's chunk and the bypass value after it are all there before the
    // plug-in reads anything means a stream shorter than it says is refused without any change.
    const int bodyEnd = mPlug->StateChunkEnd(stored, 0);
    if (bodyEnd <= 0 || bodyEnd > stored.Size() - kBypassBytes) return kResultFalse;
    int32_t bypass = 0;
    if (stored.Get(&bypass, bodyEnd) < 0) return kResultFalse;
    // Nothing read (no container there) is a failure too: never "restored, bypassed".
    if (mPlug->UnserializeStateChunk(stored, 0) != bodyEnd) return kResultFalse;
    mHostBypass.store(bypass != 0);
    SetBypassFromHost(bypass != 0);
    mPlug->OnAllParametersChanged(iplug::kPresetRecall);
  } catch (...) {
    return kInternalError;
  }
  // The host is not asked to re-read the values: it restored the state itself and reads them
  // once it has (Ardour after its preset loads and session reloads, JUCE after setState). Asked
  // again, Ardour 7.3 counts values that did not change as changed by the plug-in, and marks its
  // preset just loaded as modified. A new latency the state brings is still told
  // (`kLatencyChanged`), once the host's call has returned.
  return kResultOk;
}

} // namespace iplug::vst3

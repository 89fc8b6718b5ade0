// Processing set-up seen from the host: preparation at activation for a new rate, block size or
// oversampling, the prompt stop, bypass, and the bookkeeping of the latency the host is told.

#include <algorithm>
#include <mutex>

#include "Ferrolith.h"
#include "HostCode.h"

namespace ferrolith {

void Ferrolith::ResetProcessing() {
  {
    // A block that waits for the factor worker holds the processing lock meanwhile: it stops
    // waiting, so the host's thread here waits for no more than the rest of that block.
    mEngine.SuspendWorkerWaits();
    std::lock_guard lock(mDspMutex);
    mEngine.ResumeWorkerWaits();
    mNumInputChannels = NInChannels();
    mNumOutputChannels = NOutChannels();

    mOnline = !GetRenderingOffline();
    const GlobalSettings settings = Settings();
    const int osIndex = OSIndexInUse(settings, !mOnline);

    const double rate = GetSampleRate();
    const bool rateChanged = !(mPreparedSampleRate == rate); // NaN counts as a change
    // A factor the blocks have not switched to yet is set here at once (the engine may also
    // have switched away from the one prepared last).
    if (rateChanged || mPreparedBlockSize != GetBlockSize() ||
        mEngine.SupportedFactor(osIndex) != mEngine.OversamplingFactor()) {
      mPreparedBlockSize = GetBlockSize();
      mPreparedSampleRate = rate;
      mOSIndex = osIndex;
      ResetDSP();
    } else {
      // With processing stopped, changes made meanwhile are applied here, the linear-phase split
      // included, so that the first block need not wait for a worker.
      mEngine.UpdateLatencyAndCrossover(settings);
      // Hosts reset this way between renders (stop, deactivate, set up again): the next one
      // starts from silence as the first did, not with the end of the last in the resamplers
      // and filters.
      mEngine.Restart(settings);
    }
  }
  ReportHeardLatency();
}

void Ferrolith::StopProcessing() {
  {
    mEngine.SuspendWorkerWaits();
    std::lock_guard lock(mDspMutex);
    mEngine.ResumeWorkerWaits();
    // The host waits on this call (removing an instance, closing a session), so nothing is built
    // here: a new set-up, factor or linear-phase split asked for meanwhile is prepared at the
    // next activation, or by the factor worker once blocks run again. The streams return to
    // silence, so that the next start does not begin with the end of what played.
    mEngine.Restart(Settings());
  }
  ReportHeardLatency();
}

int Ferrolith::OSIndexInUse(const GlobalSettings& settings, bool offline) {
  // Offline, "1:1" keeps the real-time choice; "Off" and the factors replace it.
  if (offline && settings.osOfflineMode > 0) return settings.osOfflineMode - 1;
  return settings.osMode;
}

// The host's bypass reaches the engine with the next block's settings.
void Ferrolith::OnBypassChange() { UpdateGUI(); }

// Every host is told, named or not: one that gave no name (no context, or a context without
// IHostApplication) still compensates what it reads.
void Ferrolith::ReportHeardLatency() {
  const int latency = mEngine.LatencySamples();
  if (latency == GetLatency()) return;
  SetLatency(latency);
}

void Ferrolith::ReportHeardLatencyFromBlock() {
  const int latency = mEngine.LatencySamples();
  if (latency == GetLatency()) return;
  // Never calls into the host from inside a block, whatever thread the host processes on.
  StoreLatencyForHost(latency);
}

void Ferrolith::UpdateGUI() {
  // The editor lives on the main thread: a change made there shows at once, one from the audio
  // thread (host automation, the host's bypass) at the next idle tick.
  if (mEditorOpen && IsMainThread()) UpdateGUINow();
  else mUpdateGUIRequested = true;
}

void Ferrolith::OnIdleUpdate() {
  mEngine.CollectOversamplingChange();
  // Blocks store the latency they switch to and leave the host's notice to the platform (its
  // tick sends it before calling here, or without a ticking run loop its notifier thread); this
  // catches what was held back meanwhile, such as a latency found while no component handler was
  // there to hear it.
  if (GetHost() != kHostProTools) ReportHeardLatency();
  if (!mEditorOpen) return;
  if (mUpdateGUIRequested.exchange(false)) UpdateGUINow();
  IdleUpdateEditor();
}

void Ferrolith::ResetDSP() {
  EngineSetup setup;
  setup.sampleRate = mPreparedSampleRate;
  setup.maxBlockSize = mPreparedBlockSize;
  setup.numInputChannels = NInChannels();
  setup.numOutputChannels = NOutChannels();
  setup.osIndex = mOSIndex;
  {
    std::lock_guard lock(mSettingsMutex);
    ExchangeAudioMirrors();
  }
  mBlockSettings = mAudioMirrors;
  mEngine.Prepare(setup, mBlockSettings);
}

BlockContext Ferrolith::MakeBlockContext() const {
  BlockContext context;
  const iplug::ITimeInfo& time = GetTimeInfo();
  context.hasTransportTempo = time.tempo > 0.0;
  context.transportRunning = time.transportIsRunning;
  context.renderingOffline = GetRenderingOffline();
  context.osIndex = OSIndexInUse(mBlockSettings, context.renderingOffline);
  context.displaysShown = mEditorOpen;
  return context;
}

void Ferrolith::ProcessAudioBlock(double** inputs, double** outputs, int nFrames) {
  const bool offline = GetRenderingOffline();
  // The main thread takes the processing lock only while the host has processing stopped; a
  // block that arrives meanwhile is answered with silence rather than waiting. Offline nothing
  // is real-time, and every block is processed.
  std::unique_lock dspLock(mDspMutex, std::defer_lock);
  if (offline) dspLock.lock();
  else if (!dspLock.try_lock()) {
    for (int c = 0; c < NOutChannels(); ++c)
      if (outputs[c]) std::fill_n(outputs[c], nFrames, 0.0);
    return;
  }
  // The block works on one consistent copy of the mirrors; should the main thread be writing
  // one just now, the previous copy serves this block rather than waiting (offline it waits, so
  // that a render repeats exactly).
  {
    std::unique_lock settingsLock(mSettingsMutex, std::defer_lock);
    if (offline) settingsLock.lock();
    else (void)settingsLock.try_lock();
    if (settingsLock.owns_lock()) ExchangeAudioMirrors();
  }
  mBlockSettings = mAudioMirrors;
  // The host's own bypass takes the same latency-aligned crossfade as "Bypass mode": a host
  // that shows a bypass switch leaves the bypassing to the plug-in.
  mBlockSettings.bypassMode = (mAudioMirrors.bypassMode != 0 || GetBypassed()) ? 1 : 0;
  mEngine.Process(inputs, outputs, NInChannels(), NOutChannels(), nFrames, mBlockSettings, MakeBlockContext());
  // The host reads the latency of what this block played.
  ReportHeardLatencyFromBlock();
}

} // namespace ferrolith

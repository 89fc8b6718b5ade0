// Processing set-up seen from the host: reset for a new rate, block size or oversampling,
// activation, bypass, and the bookkeeping of the latency the host is told.

#include <algorithm>
#include <mutex>

#include "Ferrolith.h"
#include "HostCode.h"
#include "ParamIds.h"

void Ferrolith::ResetProcessing() {
  bool reset = false;
  {
    std::lock_guard lock(mDspMutex);
    mNumInputChannels = NInChannels();
    mNumOutputChannels = NOutChannels();

    mOnline = !GetRenderingOffline();
    const GlobalSettings settings = Settings();
    const int osIndex = OSIndexInUse(settings);

    const double rate = GetSampleRate();
    const bool rateChanged = !(mPreparedSampleRate == rate); // NaN counts as a change
    // A factor change still waiting for the audio thread is carried out here at once.
    if (rateChanged || mPreparedBlockSize != GetBlockSize() || osIndex != mOSIndex ||
        mEngine.OversamplingChangePending()) {
      mPreparedBlockSize = GetBlockSize();
      mPreparedSampleRate = rate;
      mOSIndex = osIndex;
      ResetDSP();
      mWantedLatency = mEngine.LatencySamples();
      reset = true;
    } else {
      // With processing stopped, changes made meanwhile are applied here, linear-phase kernels
      // included, so that the first block need not wait for the kernel worker.
      mEngine.UpdateLatencyAndCrossover(settings);
    }
  }
  if (reset && mWantedLatency != GetLatency()) ReportLatency(mWantedLatency);
}

int Ferrolith::OSIndexInUse(const GlobalSettings& settings) const {
  // Offline, "1:1" keeps the real-time choice; "Off" and the factors replace it.
  if (!mOnline && settings.osOfflineMode > 0) return settings.osOfflineMode - 1;
  return settings.osMode;
}

void Ferrolith::ChangeOversampling() {
  const int osIndex = OSIndexInUse(Settings());
  if (osIndex == mOSIndex) return;
  mOSIndex = osIndex;
  // Without the processing lock: the audio thread keeps playing the old factor while the new
  // one is prepared, then fades over to it. The latency follows at the idle tick.
  mEngine.RequestOversampling(osIndex, Settings());
}

void Ferrolith::OnSetActive(bool /*active*/) { ResetProcessing(); }

// The host's bypass reaches the engine with the next block's settings.
void Ferrolith::OnBypassChange() { UpdateGUI(); }

void Ferrolith::ReportLatency(int latency) {
  if (GetHost() == kHostUninit) return;
  SetLatency(latency);
}

void Ferrolith::UpdateGUI() {
  // The editor lives on the main thread; whoever asks, the idle tick carries it out.
  mUpdateGUIRequested = true;
}

void Ferrolith::OnIdleUpdate() {
  // A change of oversampling reaches the host once the audio thread has switched to the factor.
  if (mEngine.CollectOversamplingChange()) mWantedLatency = mEngine.LatencyFor(Settings());
  if (GetHost() != kHostProTools && mWantedLatency != GetLatency()) ReportLatency(mWantedLatency);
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
  for (int stage = 0; stage < kNumClipStages; ++stage)
    if (const iplug::IParam* satType = GetParam(ClipParamIdx(stage, kClipSatTypeOffset)))
      context.saturationType[static_cast<size_t>(stage)] = satType->Int();
  const iplug::ITimeInfo& time = GetTimeInfo();
  context.hasTransportTempo = time.tempo > 0.0;
  context.transportRunning = time.transportIsRunning;
  context.renderingOffline = GetRenderingOffline();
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
  if (GetHost() == kHostProTools && mWantedLatency != GetLatency()) ReportLatency(mWantedLatency);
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
}

// Processing set-up seen from the host: reset for a new rate, block size or oversampling,
// activation, bypass, and the bookkeeping of the latency the host is told.

#include <cmath>
#include <cstring>
#include <mutex>

#include "Ferrolith.h"
#include "HostCode.h"

void Ferrolith::ResetProcessing() {
  std::lock_guard lock(mDspMutex);
  mNumInputChannels = NInChannels();
  mNumOutputChannels = NOutChannels();

  int osIndex = mSettings.osMode;
  mOnline = !GetRenderingOffline();
  // Offline, "1:1" keeps the real-time choice; "Off" and the factors replace it.
  if (!mOnline && mSettings.osOfflineMode > 0) osIndex = mSettings.osOfflineMode - 1;

  const double rate = GetSampleRate();
  const bool rateChanged = !(mPreparedSampleRate == rate); // NaN counts as a change
  if (rateChanged || mPreparedBlockSize != GetBlockSize() || osIndex != mOSIndex) {
    mPreparedBlockSize = GetBlockSize();
    mPreparedSampleRate = rate;
    mOSIndex = osIndex;
    ResetDSP();
    mWantedLatency = mLatencySamples;
    if (mWantedLatency != GetLatency()) ReportLatency(mWantedLatency);
  }
}

void Ferrolith::OnSetActive(bool /*active*/) {
  std::lock_guard lock(mDspMutex);
  ResetProcessing();
}

void Ferrolith::OnBypassChange() {
  {
    std::lock_guard lock(mDspMutex);
    UpdateLatencyAndCrossover();
  }
  UpdateGUI();
}

void Ferrolith::ReportLatency(int latency) {
  if (GetHost() == kHostUninit) return;
  SetLatency(latency);
}

void Ferrolith::UpdateGUI() {
  // The editor lives on the main thread; whoever asks, the idle tick carries it out.
  mUpdateGUIRequested = true;
}

void Ferrolith::UpdateGUINow() {
  if (!mLayoutDone) return;
  mTooltipsRequested = true;
}

void Ferrolith::OnIdleUpdate() {
  if (GetHost() != kHostProTools && mWantedLatency != GetLatency()) ReportLatency(mWantedLatency);
  if (!mEditorOpen) return;
  if (mUpdateGUIRequested.exchange(false)) UpdateGUINow();
}

void Ferrolith::ResetDSP() {
  std::lock_guard lock(mDspMutex);
  mLatencySamples = GetLatencySamples();
}

void Ferrolith::UpdateLatencyAndCrossover() {}

int Ferrolith::GetLatencySamples() const { return 0; }

void Ferrolith::PreparePeakHistory() {}

void Ferrolith::ProcessAudioBlock(double** inputs, double** outputs, int nFrames) {
  std::lock_guard lock(mDspMutex);
  for (int c = 0; c < NOutChannels(); ++c) {
    const double* in = inputs[c < NInChannels() ? c : 0];
    if (outputs[c] != in) std::memcpy(outputs[c], in, sizeof(double) * static_cast<size_t>(nFrames));
  }
}

// The engine's transitions, so that no change clicks or loses more than its fades: a change of
// oversampling factor (prepared by the factor worker while the old factor plays, then the output
// fades out, the factor switches where it is silent and the input fades in), a change of latency
// (the dry path restarts in silence) and a change of chain (the old chain fades out, the new one
// starts from a clean state and fades in).

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <utility>

#include "ProcessingEngine.h"

namespace ferrolith {

bool ProcessingEngine::CollectOversamplingChange() {
  const uint32_t switches = mFactorSwitches.load(std::memory_order_acquire);
  if (switches == mFactorSwitchesSeen) return false;
  mFactorSwitchesSeen = switches;
  mCurveView.Prepare(mSwitchedRate.load(std::memory_order_relaxed));
  return true;
}

FactorRequest ProcessingEngine::FactorRequestFor(int32_t factor, const GlobalSettings& settings) const {
  FactorRequest request;
  request.rate = mSetup.sampleRate;
  request.factor = factor;
  request.maxBlock = mSetup.maxBlockSize;
  // The kernels depend on the processing rate and take long to design at high factors: the
  // linear-phase chain gets them with the crossover, so that the switch finds them ready.
  if (ChainOf(settings) == Chain::kMultiBandLinearPhase) {
    request.withKernels = true;
    request.slope = settings.mbFilterSlope;
    request.crossover1_Hz = settings.mb0CrossOverFreq;
    request.crossover2_Hz = settings.mb1CrossOverFreq;
  }
  request.room = mOversampler->RoomFor(factor, FramesPerPass(factor, request.withKernels, mSetup.maxBlockSize));
  request.meterRoom = MeterRoomFor(factor * mSetup.sampleRate);
  return request;
}

void ProcessingEngine::ReturnPreparedFactor() {
  if (!mPreparedFactor) return;
  mFactorWorker.ReturnSet();
  mPreparedFactor = nullptr;
}

// At the factor in use, whether the linear-phase split is to be built (its chain is wanted) or
// freed (no chain uses it any longer).
bool ProcessingEngine::SplitChangeWanted(bool splitWanted) const {
  if (splitWanted) return !mLinearPhase.IsPrepared();
  return mLinearPhase.IsPrepared() && mActiveChain != Chain::kMultiBandLinearPhase;
}

// Audio thread: the split built (or emptied) by the worker for the factor in use replaces the
// one held, which the worker frees. The chains notice the kernels on their own.
void ProcessingEngine::AdoptSplit(PreparedFactor& product) {
  std::swap(mLinearPhase, product.crossover); // moves buffers; allocates nothing
  product.isDesigned = false;
  mFactorWorker.ReturnSet();
  mFactorRequested = false;
  mLinearPhaseClean = true; // prepared from scratch
}

namespace {

// A build for `running` would serve `next` too: they differ in nothing but the kernels' settings,
// which the kernel worker follows once the split is in.
bool ServesToo(const FactorRequest& running, const FactorRequest& next) {
  FactorRequest same = running;
  same.slope = next.slope;
  same.crossover1_Hz = next.crossover1_Hz;
  same.crossover2_Hz = next.crossover2_Hz;
  return same == next;
}

} // namespace

void ProcessingEngine::FollowFactor(const GlobalSettings& settings, const BlockContext& context) {
  const int32_t wanted = context.osIndex < 0 ? mFactor : SupportedFactor(context.osIndex);
  const bool splitWanted = ChainOf(settings) == Chain::kMultiBandLinearPhase;
  if (wanted == mFactor && !SplitChangeWanted(splitWanted)) {
    // Nothing to change, or the change was taken back (a fade-out begun turns into a fade-in).
    ReturnPreparedFactor();
    mFactorRequested = false;
    // An answer to a request taken back goes straight back.
    if (mFactorWorker.TakeResult()) mFactorWorker.ReturnSet();
    return;
  }
  const FactorRequest request = FactorRequestFor(wanted, settings);
  if (mPreparedFactor && mPreparedFactor->Serves(request)) return;
  ReturnPreparedFactor();
  if (!mFactorRequested) {
    mFactorWaitFrames = 0;
    mFactorWaited = std::chrono::nanoseconds(0);
  }
  if (!mFactorRequested || !(request == mFactorRequest)) {
    // A build still running for an earlier request that would not serve this one stops, so the
    // worker turns to this one at once rather than after it.
    mFactorWorker.Request(request, mFactorRequested && !ServesToo(mFactorRequest, request));
    mFactorRequest = request;
    mFactorRequested = true;
    mFactorFailureNoted = false;
  }
  // Offline the block waits for the worker, so the change lands where it did in any render; in
  // real time it waits once the old sound has played on for kFactorWaitSeconds of audio, so
  // the change lands within a bounded number of blocks however the host paces them, and all its
  // blocks together wait at most kFactorWaitLimitSeconds. Answers to earlier requests go back;
  // the worker designs the newest after them. Freeing the split is heard nowhere and never
  // waited for in real time.
  const bool heard = wanted != mFactor || splitWanted;
  const bool mayWait = context.renderingOffline ||
                       (heard && static_cast<double>(mFactorWaitFrames) >= kFactorWaitSeconds * mSetup.sampleRate);
  if (!TakeServingFactor(request) && mayWait) AwaitFactor(request, context.renderingOffline);
  if (mFactorWorker.NewestRequestFailed()) NotePreparationFailure(mFactorFailureNoted);
}

// Audio thread: takes the worker's product if it serves the setup in force, the wanted factor and
// use of the split (even when the crossover frequencies changed since it was asked for: the
// kernels then follow through the kernel worker); older answers, and one made for an earlier
// setup (another rate or block size), go back.
bool ProcessingEngine::TakeServingFactor(const FactorRequest& request) {
  PreparedFactor* product = mFactorWorker.TakeResult();
  if (!product) return false;
  if (!product->Serves(request)) {
    mFactorWorker.ReturnSet();
    return false;
  }
  if (request.factor == mFactor) AdoptSplit(*product);
  else mPreparedFactor = product;
  return true;
}

// Audio thread: asleep on the worker's events (the CPU is left to the worker, which may share
// it), until the product serves, the build fails, the main thread wants the processing lock, or
// in real time the change's waits reach kFactorWaitLimitSeconds.
void ProcessingEngine::AwaitFactor(const FactorRequest& request, bool offline) {
  const auto limit =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(kFactorWaitLimitSeconds));
  for (;;) {
    const uint32_t events = mFactorWorker.Events();
    if (TakeServingFactor(request) || mFactorWorker.NewestRequestFailed() ||
        mWorkerWaitsSuspended.load(std::memory_order_acquire) > 0)
      return;
    const std::chrono::nanoseconds left = offline ? std::chrono::seconds(1) : limit - mFactorWaited;
    if (left.count() <= 0) return;
    const auto start = std::chrono::steady_clock::now();
    mFactorWorker.AwaitEvent(events, left);
    if (!offline) mFactorWaited += std::chrono::steady_clock::now() - start;
  }
}

void ProcessingEngine::NotePreparationFailure(bool& noted) {
  if (noted) return;
  noted = true;
  mPreparationFailed.store(true, std::memory_order_release);
}

void ProcessingEngine::SuspendWorkerWaits() {
  mWorkerWaitsSuspended.fetch_add(1, std::memory_order_acq_rel);
  mFactorWorker.WakeWaiters();
  mKernelWorker.WakeWaiters();
}

void ProcessingEngine::ResumeWorkerWaits() { mWorkerWaitsSuspended.fetch_sub(1, std::memory_order_acq_rel); }

// Audio thread, output faded out: the new factor starts from silence.
void ProcessingEngine::SwitchFactor(const GlobalSettings& settings) {
  const int32_t factor = mPreparedFactor->designedFor.factor;
  std::swap(mLinearPhase, mPreparedFactor->crossover); // moves buffers; allocates nothing
  mPreparedFactor->isDesigned = false;                 // it holds the old factor's crossover now
  ReturnPreparedFactor();                              // the worker frees it
  mFactorRequested = false;
  mLinearPhaseClean = true; // prepared from scratch
  StartFactor(factor, settings);
  // Meters and scores of the old factor describe a sound no longer heard.
  ResetMeasurements();
  mPeakDisplayResetRequested.store(true, std::memory_order_release);
  mFactorOutputFade = 0.0;
  mFactorInputFade = 0.0;
  // The split has gone with the old factor when its chain is no longer wanted: the chain that
  // is wanted starts at once, in the silence of the switch.
  if (mActiveChain == Chain::kMultiBandLinearPhase && !mLinearPhase.IsPrepared())
    SwitchChain(ChainOf(settings), settings);
  mSwitchedRate.store(mProcessingRate, std::memory_order_relaxed);
  mFactorSwitches.fetch_add(1, std::memory_order_release);
}

// After a switch the input fades in, in place, before the chain and the dry path read it: both
// then rise smoothly out of their cleared state, whatever delay the new factor has.
void ProcessingEngine::FadeInFactorInput(int32_t n, int32_t frames) {
  const int32_t channels = std::min(n, 2);
  double fade = mFactorInputFade;
  for (int32_t c = 0; c < channels; ++c) {
    fade = mFactorInputFade;
    double* x = mDryInputCopy.Channel(c);
    for (int32_t i = 0; i < frames; ++i) {
      fade = std::min(1.0, fade + mChainFadeStep);
      x[i] *= fade;
    }
  }
  mFactorInputFade = fade;
}

// Fades the whole output, the dry path included (its delay changes with the factor), down while
// a factor change waits and back up after it.
void ProcessingEngine::FadeFactorOutput(double* const* out, int32_t m, int32_t frames, bool fadeOut) {
  const int32_t channels = std::min(m, 2);
  const double step = fadeOut ? -mChainFadeStep : mChainFadeStep;
  for (int32_t c = 0; c < channels; ++c) {
    if (!out[c]) continue;
    double fade = mFactorOutputFade;
    for (int32_t i = 0; i < frames; ++i) {
      fade = std::clamp(fade + step, 0.0, 1.0);
      out[c][i] *= fade;
    }
  }
  mFactorOutputFade = EndOfFade(mFactorOutputFade, step, frames);
}

// Audio thread, piece start: the linear-phase split is switched to only once its first kernels
// are in (until then the old chain plays on with its latency, as the old factor does while a new
// one is prepared). A new latency (the split turned on or off) moves the dry path's delay, which
// bypass plays: like a factor change, it waits until the whole output has faded out, then the
// dry path restarts from silence and everything fades back in. A chain no longer wanted has
// faded out by then: the new one starts, with the new latency in force.
ProcessingEngine::WaitingChanges ProcessingEngine::StartWaitingChanges(const GlobalSettings& settings,
                                                                       bool factorWanted) {
  WaitingChanges waiting;
  waiting.factor = factorWanted;
  const Chain wanted = ChainOf(settings);
  const bool kernelsWanted = wanted == Chain::kMultiBandLinearPhase && !mLinearPhase.HasKernels();
  waiting.chain = wanted != mActiveChain && !kernelsWanted;
  waiting.latency = LatencyFor(settings) != LatencySamples() && !kernelsWanted;
  if (waiting.latency && mFactorOutputFade <= 0.0) {
    RestartDryPath(LatencyFor(settings));
    waiting.latency = false;
  }
  if (waiting.chain && mChainOutputFade <= 0.0 && !waiting.latency) {
    SwitchChain(wanted, settings);
    waiting.chain = false;
  }
  return waiting;
}

// A change that waits for silence (of the whole output, or of the chain's) starts as soon as the
// fade-out ends rather than at the next host block, so a long block loses no more than the fade.
int32_t ProcessingEngine::FramesUntilSwitch(int32_t frames, const WaitingChanges& waiting) const {
  auto framesToSilence = [this](double fade) { return static_cast<int32_t>(std::ceil(fade / mChainFadeStep - 1e-6)); };
  if ((waiting.factor || waiting.latency) && mFactorOutputFade > 0.0) {
    frames = std::min(frames, framesToSilence(mFactorOutputFade));
  }
  if (waiting.chain && mChainOutputFade > 0.0) frames = std::min(frames, framesToSilence(mChainOutputFade));
  return std::max(frames, 1);
}

// The whole output fades out while a change of factor or latency waits, and back in after it.
// (A factor is switched to only with the split its chain needs, kernels included.)
void ProcessingEngine::FadeWholeOutput(double* const* out, int32_t m, int32_t frames, const WaitingChanges& waiting) {
  const bool holdOut = waiting.factor || waiting.latency;
  if (holdOut || mFactorOutputFade < 1.0) FadeFactorOutput(out, m, frames, holdOut);
}

void ProcessingEngine::SwitchChain(Chain chain, const GlobalSettings& settings) {
  mActiveChain = chain;
  if (chain == Chain::kMultiBandIIR) {
    // Filter state left from an earlier use is stale audio.
    for (CrossoverBank& bank : mCrossover) ResetCrossoverBank(bank);
    SetupCrossoverBanks(settings);
  } else if (chain == Chain::kMultiBandLinearPhase && !mLinearPhaseClean) {
    mLinearPhase.RestartStream();
    mLinearPhaseClean = true;
  }
  // The resamplers still hold the old chain's input and output; the new chain starts from
  // cleared ones, whose output begins after their delay.
  if (mFactor > 1) mOversampler->SelectFactor(mFactor);
  // When the whole input and output fade in from this block on, the chain's own fades would
  // only steepen them.
  const bool everythingFadesIn = mFactorInputFade <= 0.0;
  mChainInputFade = everythingFadesIn ? 1.0 : 0.0;
  if (everythingFadesIn) mChainOutputFade = 1.0;
}

// Audio thread, piece start, whole output faded out: the dry path takes its new delay from
// silence, and the input (dry and chain alike) and the output fade back in.
void ProcessingEngine::RestartDryPath(int32_t latency) {
  for (DelayRing& ring : mDryDelay) ring.Clear();
  SetDryDelay(latency);
  mFactorInputFade = 0.0;
}

// The chain's input (at most two channels) with the fade-in after a chain start applied; the dry
// input itself stays untouched for the dry path.
const double* const* ProcessingEngine::FadedChainInput(int32_t n, int32_t frames) {
  if (mChainInputFade >= 1.0) return mDryInput.data();
  const int32_t channels = std::min(n, 2);
  double fade = mChainInputFade;
  for (int32_t c = 0; c < channels; ++c) {
    fade = mChainInputFade;
    const double* source = mDryInput[static_cast<std::size_t>(c)];
    double* faded = mChainInput.Channel(c);
    for (int32_t i = 0; i < frames; ++i) {
      fade = std::min(1.0, fade + mChainFadeStep);
      faded[i] = source[i] * fade;
    }
  }
  mChainInputFade = fade;
  return mChainInput.Channels();
}

// Fades the chain's base-rate output down while a change of chain waits or the new chain's
// resamplers fill (out), else back up.
void ProcessingEngine::FadeOutChain(double* const* out, int32_t m, int32_t frames, bool fadeOut) {
  const int32_t channels = std::min(m, 2);
  const double step = fadeOut ? -mChainFadeStep : mChainFadeStep;
  double fade = mChainOutputFade;
  for (int32_t c = 0; c < channels; ++c) {
    if (!out[c]) continue;
    fade = mChainOutputFade;
    for (int32_t i = 0; i < frames; ++i) {
      fade = std::clamp(fade + step, 0.0, 1.0);
      out[c][i] *= fade;
    }
  }
  mChainOutputFade = EndOfFade(mChainOutputFade, step, frames);
}

} // namespace ferrolith

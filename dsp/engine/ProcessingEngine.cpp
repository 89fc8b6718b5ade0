#include "ProcessingEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "DspMath.h"
#include "LargePages.h"
#include "ParallelWork.h"
#include "PreparationStop.h"

namespace ferrolith {

namespace {

int32_t FactorOfIndex(int32_t osIndex) { return osIndex >= 1 && osIndex <= 8 ? 1 << osIndex : 1; }

// Chain changes fade out and in over this time, short enough to feel immediate.
constexpr double kChainFadeSeconds = 0.005;
constexpr double kDeltaClipCeiling_dB = 3.0;
constexpr double kNoDeltaClip_dB = 600.0;

} // namespace

ProcessingEngine::ProcessingEngine() {
  mCurveView.Attach({&mStages[0].DisplayExchange(), &mStages[1].DisplayExchange(), &mStages[2].DisplayExchange(),
                     &mStages[3].DisplayExchange()});
}

void ProcessingEngine::Prepare(const EngineSetup& setup, const GlobalSettings& settings) {
  mSetup = setup;
  // A host that reports no usable rate still gets a consistent state.
  if (!(mSetup.sampleRate > 0.0) || !std::isfinite(mSetup.sampleRate)) mSetup.sampleRate = 44100.0;
  mSetup.maxBlockSize = std::max<int32_t>(1, setup.maxBlockSize);
  mSetup.numInputChannels = std::max<int32_t>(0, setup.numInputChannels);
  mSetup.numOutputChannels = std::max<int32_t>(0, setup.numOutputChannels);
  const double fs = mSetup.sampleRate;
  const int32_t B = mSetup.maxBlockSize;

  // A factor prepared or asked for while processing ran is not needed: the factor is set here,
  // and builds still running for the old setup stop. What the worker finished meanwhile was made
  // for the old setup and goes back unplayed (one it finishes later is refused by the blocks,
  // being made for another setup).
  ReturnPreparedFactor();
  if (mFactorWorker.TakeResult()) mFactorWorker.ReturnSet();
  mFactorRequested = false;
  mFactorWorker.Abandon();
  mKernelWorker.Abandon();
  mFactorWorker.Start();
  mKernelWorker.Start();
  mHistoryRoomWorker.Start();
  mKernelsRequested = false;
  mKernelHandOverFrames = -1;
  // Every factor's resamplers are built here, so a later change of factor allocates nothing.
  mOversampler->Setup(kMaxOversamplingFactor, B, 2, 2, fs);
  const int32_t factor = SupportedFactor(mSetup.osIndex);
  if (mIsPrepared && factor != mFactor) {
    // As a switch while playing would: meters and scores of the old factor are out of date.
    RequestMeasurementReset();
    RequestPeakDisplayReset();
  }

  for (ClipUnit& unit : mFinalClip) unit.SetMetered(false);
  for (ClipUnit& unit : mDeltaClip) unit.SetMetered(false);
  InitLoudnessMeter(mLoudnessIn, fs);
  InitLoudnessMeter(mLoudnessOut, fs);
  // The bypass crossfade is stepped at the base rate, so its ramp spans one base-rate block at
  // every oversampling factor.
  mBypassRamp.Reset(1.0 - settings.bypassMode, B);

  // The linear-phase split exists only while its chain is in use; it is built afresh below.
  mLinearPhase.Release();
  mLinearPhaseClean = false;
  mActiveChain = Chain::kSingleBand;
  mDryInputCopy.Resize(B, mSetup.numInputChannels);
  mDryInput.assign(mDryInputCopy.Channels(), mDryInputCopy.Channels() + mDryInputCopy.NumChannels());
  mChainInput.Resize(B, 2);
  for (auto* values : {&mStageLevels.larger, &mStageLevels.left, &mStageLevels.right}) {
    if (values->capacity() != static_cast<std::size_t>(B)) values->Reserve(static_cast<std::size_t>(B));
    values->Resize(static_cast<std::size_t>(B));
  }
  mStageLevels.frames = 0;
  // Preparation starts the chain at once (silent only while the resamplers fill); fades serve
  // chain and factor changes while the stream runs.
  mChainOutputFade = 1.0;
  mChainInputFade = 1.0;
  mFactorOutputFade = 1.0;
  mFactorInputFade = 1.0;
  mChainFadeStep = 1.0 / std::max(1.0, kChainFadeSeconds * fs);
  for (DelayRing& ring : mDryDelay) ring.Allocate();

  StartFactor(factor, settings);
  if (ChainOf(settings) == Chain::kMultiBandLinearPhase) BuildSplitNow(settings);
  mActiveChain = ChainToStart(settings);
  SetDryDelay(LatencyOfChain(mActiveChain));
  PopulateFactorRoom(mActiveChain == Chain::kMultiBandLinearPhase);
  // The room the meters' first hops write; the blocks ask the history worker for the rest.
  mHistoryRoomAsked = HistoryRoomAhead();
  for (const WorkRoom& room : mHistoryRoomAsked) PopulateInPlace(room.data, room.bytes);
  mCurveView.Prepare(mProcessingRate);
  mFactorSwitchesSeen = mFactorSwitches.load(std::memory_order_acquire);
  PublishReadouts();
  mIsPrepared = true;
  mStreamStarted = false;
}

void ProcessingEngine::PopulateFactorRoom(bool linearPhase) const {
  for (const WorkRoom& room : mOversampler->RoomFor(mFactor, FramesPerPass(mFactor, linearPhase, mSetup.maxBlockSize)))
    PopulateInPlace(room.data, room.bytes);
  for (const WorkRoom& room : MeterRoomFor(mProcessingRate)) PopulateInPlace(room.data, room.bytes);
}

int32_t ProcessingEngine::SupportedFactor(int32_t osIndex) const {
  const int32_t wanted = FactorOfIndex(osIndex);
  return wanted <= mOversampler->MaxFactor() ? wanted : 1;
}

// Everything that depends on the processing rate, from a clean state. Allocates nothing once
// Prepare has run, so the audio thread uses it to switch factors; the linear-phase crossover
// must already be prepared for the factor.
void ProcessingEngine::StartFactor(int32_t factor, const GlobalSettings& settings) {
  const double fs = mSetup.sampleRate;
  const int32_t B = mSetup.maxBlockSize;
  mOversampler->SelectFactor(factor);
  mFactor = std::max<int32_t>(1, mOversampler->CurrentFactor());
  mResamplingLatency = mFactor > 1 ? mOversampler->RoundTripLatency() : 0;
  mProcessingRate = mFactor * fs;
  mFactorLatency.store({mResamplingLatency, LinearPhaseCrossover::kLatencySamples}, std::memory_order_release);
  const double R = mProcessingRate;

  const int32_t rampLength = std::max<int32_t>(1, static_cast<int32_t>(B / fs * R));
  for (std::size_t s = 0; s < mStages.size(); ++s) {
    mStages[s].Reset(R, rampLength, settings.clipStage[s], mDrift);
  }
  for (ClipUnit& unit : mFinalClip) unit.Reset(fs, mDrift);
  for (ClipUnit& unit : mDeltaClip) unit.Reset(R, mDrift);
  mDeltaRamp.Reset(1.0 - settings.deltaMode, rampLength);
  mMbOutputVolume.Reset(settings.mbOutputVolume_dB, rampLength);

  for (DCFilter& filter : mDcFilter) filter.Reset();
  for (CrossoverBank& bank : mCrossover) ResetCrossoverBank(bank);
  for (DelayRing& ring : mDryDelay) ring.Clear();
  ApplySettings(settings);
  SetDryDelay(LatencyFor(settings));

  const double releaseR = dspmath::ReleaseCoefficient(0.5, R);
  const double releaseFs = dspmath::ReleaseCoefficient(0.5, fs);
  for (int c = 0; c < 2; ++c) {
    mMeterInLevel[static_cast<std::size_t>(c)].Setup(0.0, releaseR, 0);
    mMeterInHold[static_cast<std::size_t>(c)].Setup(0.0, releaseR, static_cast<int32_t>(2.0 * R));
    mMeterOutLevel[static_cast<std::size_t>(c)].Setup(0.0, releaseFs, 0);
    mMeterOutHold[static_cast<std::size_t>(c)].Setup(0.0, releaseFs, static_cast<int32_t>(2.0 * fs));
  }
  mClipLevelEnvelope.Setup(0.0, releaseR, 0);
  PreparePeakHistory(settings.peakDisplaySpeed);
}

void ProcessingEngine::UpdateLatencyAndCrossover(const GlobalSettings& settings) {
  const bool splitInUse = ChainOf(settings) == Chain::kMultiBandLinearPhase;
  if (splitInUse) BuildSplitNow(settings);
  else if (mActiveChain != Chain::kMultiBandLinearPhase) mLinearPhase.Release();
  ApplySettings(settings);
  SetDryDelay(LatencyFor(settings));
}

// The host waits for this build (an activation) with the instance's processing stopped, so it
// takes every usable core. The process's exit stops it: the split is then left out, and the
// chain it serves does not start (ChainToStart) until the worker builds it.
void ProcessingEngine::BuildSplitNow(const GlobalSettings& settings) {
  const AllCoresScope allCores;
  try {
    const PreparationScope scope(TicketAbandonedAtExitOnly());
    if (mLinearPhase.IsPrepared()) {
      mLinearPhase.Build(settings.mbFilterSlope, settings.mb0CrossOverFreq, settings.mb1CrossOverFreq,
                         WorkSpread::kFewCores);
    } else {
      mLinearPhase.PrepareBuilt(mSetup.sampleRate, mFactor, mSetup.maxBlockSize, settings.mbFilterSlope,
                                settings.mb0CrossOverFreq, settings.mb1CrossOverFreq);
      mLinearPhaseClean = true; // built from scratch
    }
  } catch (const PreparationAbandoned&) {
    mLinearPhase.Release();
  }
}

// The chain the settings ask for, unless that is the linear-phase split and it has no kernels
// (its build was left to the worker, or stopped): the chain in force then plays on until it has,
// or the IIR split where the chain in force was the one whose split is gone.
ProcessingEngine::Chain ProcessingEngine::ChainToStart(const GlobalSettings& settings) const {
  const Chain wanted = ChainOf(settings);
  if (wanted != Chain::kMultiBandLinearPhase || mLinearPhase.HasKernels()) return wanted;
  return mActiveChain == Chain::kMultiBandLinearPhase ? Chain::kMultiBandIIR : mActiveChain;
}

void ProcessingEngine::Restart(const GlobalSettings& settings) {
  if (!mIsPrepared) return;
  // The ramps start as a new instance's do: from no earlier target, so that the first block
  // computes its gains the same way (a ramp to where it stands) and the render repeats a fresh
  // instance's to the last bit.
  for (ClipStage& stage : mStages) stage.ForgetTargets();
  for (ParamSmoother* ramp : {&mBypassRamp, &mDeltaRamp, &mMbOutputVolume}) *ramp = ParamSmoother();
  mBypassRamp.Reset(1.0 - settings.bypassMode, mSetup.maxBlockSize);
  mActiveChain = ChainToStart(settings);
  mChainOutputFade = 1.0;
  mChainInputFade = 1.0;
  mFactorOutputFade = 1.0;
  mFactorInputFade = 1.0;
  StartFactor(mFactor, settings);
  // The dry path is delayed as the chain that plays: a split still to be built changes the
  // latency where it starts, as while playing.
  SetDryDelay(LatencyOfChain(mActiveChain));
  // A convolver that holds only silence is as a restart leaves it: hosts stop, deactivate and
  // activate in a row, and at high factors each restart costs milliseconds.
  if (mActiveChain == Chain::kMultiBandLinearPhase && !mLinearPhaseClean) {
    mLinearPhase.RestartStream();
    mLinearPhaseClean = true;
  }
  mStreamStarted = false;
}

ProcessingEngine::SettingsInForce ProcessingEngine::SettingsInForce::Of(const GlobalSettings& settings) {
  const ClipStageSettings& stage0 = settings.clipStage[0];
  SettingsInForce s;
  s.enableMultiBand = settings.enableMultiBand;
  s.linearPhaseMode = settings.mbLinearPhaseMode;
  s.filterSlope = settings.mbFilterSlope;
  s.crossover1_Hz = settings.mb0CrossOverFreq;
  s.crossover2_Hz = settings.mb1CrossOverFreq;
  s.mbCeil_dBFS = settings.mbCeil_dBFS;
  s.mbOutputVolume_dB = settings.mbOutputVolume_dB;
  s.dualMode = stage0.dualMode;
  s.linkCeilPN = stage0.linkCeilPN;
  s.ceilingP_dBFS = stage0.ceilingP_dBFS;
  s.ceilingN_dBFS = stage0.ceilingN_dBFS;
  s.outputVolume_dB = stage0.outputVolume_dB;
  s.deltaClipMode = settings.deltaClipMode;
  return s;
}

bool ProcessingEngine::FollowFactorAndSettings(const GlobalSettings& settings, const BlockContext& context) {
  FollowFactor(settings, context);
  if (mPreparedFactor && mFactorOutputFade <= 0.0) SwitchFactor(settings);
  FollowSettings(settings, context);
  for (std::size_t s = 0; s < mStages.size(); ++s) mStages[s].SetTargets(settings.clipStage[s]);
  mBypassRamp.SetTarget(1.0 - settings.bypassMode);
  mDeltaRamp.SetTarget(1.0 - settings.deltaMode);
  mMbOutputVolume.SetTarget(settings.mbOutputVolume_dB);
  return mPreparedFactor != nullptr;
}

void ProcessingEngine::FollowSettings(const GlobalSettings& settings, const BlockContext& context) {
  // Shown again, the spectrum starts a frame afresh: what it held is from before the editor closed.
  if (context.displaysShown && !mDisplaysShown) mSpectrumFill = 0;
  mDisplaysShown = context.displaysShown;
  if (!(SettingsInForce::Of(settings) == mInForce)) ApplySettings(settings);
  if (settings.peakDisplaySpeed != mPeakSpeedInForce) PreparePeakHistory(settings.peakDisplaySpeed);
  FollowLinearPhaseKernels(settings, context.renderingOffline);
}

// Adopts what the kernel worker finished, if anything, once the set adopted before has gone
// back with the kernels it replaced. Until the newest request is answered, it is still on its
// way; an older answer is nearer the settings than what plays, unless it was designed for an
// earlier factor (dropped).
void ProcessingEngine::TakeLinearPhaseKernels() {
  if (mAdoptedKernelSet) {
    if (!mLinearPhase.ReturnReplacedKernels(*mAdoptedKernelSet)) return;
    mKernelWorker.ReturnSet();
    mAdoptedKernelSet = nullptr;
  }
  LinearPhaseKernelSet* set = mKernelWorker.TakeResult();
  if (!set) return;
  const bool answered = set->Matches(mKernelRequest);
  if (mLinearPhase.Adopt(*set)) mAdoptedKernelSet = set;
  else mKernelWorker.ReturnSet();
  if (answered) mKernelsRequested = false;
  // An older answer is the design that was let finish: the changes since its request (about the
  // first that let it) are still unheard.
  mKernelLagFrames = std::max<int64_t>(0, mKernelHandOverFrames);
  mKernelHandOverFrames = -1;
}

void ProcessingEngine::FollowLinearPhaseKernels(const GlobalSettings& settings, bool offline) {
  TakeLinearPhaseKernels();
  // Until the factor worker has built the split, there are no kernels to change.
  if (ChainOf(settings) != Chain::kMultiBandLinearPhase || !mLinearPhase.IsPrepared()) return;
  const int32_t slope = settings.mbFilterSlope;
  const double f1 = settings.mb0CrossOverFreq;
  const double f2 = settings.mb1CrossOverFreq;
  if (mLinearPhase.Matches(slope, f1, f2)) return;
  // The worker designs into the set the split still fades from: the next design is asked for
  // once it is back (offline too, so no block waits for a design that cannot start).
  if (mAdoptedKernelSet) return;
  // The old kernels play on until the worker's arrive (the worker, not the split in use, holds
  // the design's scratch). A design still running for earlier settings stops (it would only be
  // heard on the way to these), so a dragged crossover is heard at its newest place one design
  // after the drag ends; but once a change has waited kKernelLagSeconds of audio unheard, the
  // design under way finishes and plays first, so continuous automation is followed, a bounded
  // time behind. Offline the block waits for them, so the change lands where it does in any
  // render.
  const LinearPhaseKernelRequest request = mLinearPhase.RequestFor(slope, f1, f2);
  if (!mKernelsRequested || !(request == mKernelRequest)) {
    if (!mKernelsRequested) {
      mKernelLagFrames = 0;
      mKernelWorker.Request(request);
    } else if (static_cast<double>(mKernelLagFrames) < kKernelLagSeconds * mSetup.sampleRate) {
      mKernelWorker.Request(request, true);
    } else {
      if (mKernelHandOverFrames < 0) mKernelHandOverFrames = 0;
      mKernelWorker.RequestAfterHandOver(request);
    }
    mKernelRequest = request;
    mKernelsRequested = true;
    mKernelFailureNoted = false;
  }
  // Offline asleep on the worker's events until the kernels are in, their design failed or the
  // main thread wants the processing lock (the old kernels then play on).
  while (offline && mKernelsRequested && !mKernelWorker.NewestRequestFailed() &&
         mWorkerWaitsSuspended.load(std::memory_order_acquire) == 0) {
    const uint32_t events = mKernelWorker.Events();
    TakeLinearPhaseKernels();
    if (mKernelsRequested) mKernelWorker.AwaitEvent(events, std::chrono::seconds(1));
  }
  if (mKernelsRequested && mKernelWorker.NewestRequestFailed()) NotePreparationFailure(mKernelFailureNoted);
}

void ProcessingEngine::ApplySettings(const GlobalSettings& settings) {
  mInForce = SettingsInForce::Of(settings);
  const ClipStageSettings& stage0 = settings.clipStage[0];
  double ceilingP;
  double ceilingN;
  if (settings.enableMultiBand == 1) {
    ceilingP = ceilingN = settings.mbCeil_dBFS + settings.mbOutputVolume_dB;
  } else if (stage0.dualMode != 0) {
    ceilingP = stage0.ceilingP_dBFS + stage0.outputVolume_dB;
    ceilingN = (stage0.linkCeilPN != 0 ? stage0.ceilingP_dBFS : stage0.ceilingN_dBFS) + stage0.outputVolume_dB;
  } else {
    ceilingP = ceilingN = stage0.ceilingP_dBFS + stage0.outputVolume_dB;
  }
  if (mFactor == 1) {
    // Without oversampling a sample landing exactly on the ceiling stays unclipped.
    ceilingP += 0.0004;
    ceilingN += 0.0004;
  }
  const auto finalSettings = ClipUnitSettings::HardClip(ceilingP, ceilingN, stage0.dualMode == 0);
  for (ClipUnit& unit : mFinalClip) unit.Setup(finalSettings, false);
  // "Delta clip mode" off leaves the delta signal unclipped (a ceiling no signal reaches).
  const double deltaCeiling_dB = settings.deltaClipMode != 0 ? kDeltaClipCeiling_dB : kNoDeltaClip_dB;
  const auto deltaSettings = ClipUnitSettings::HardClip(deltaCeiling_dB, deltaCeiling_dB, true);
  for (ClipUnit& unit : mDeltaClip) unit.Setup(deltaSettings, false);

  SetupCrossoverBanks(settings);
  if (ChainOf(settings) == Chain::kMultiBandLinearPhase) {
    // Coming back into use, the convolver must not replay what it held when it was left.
    if (mActiveChain != Chain::kMultiBandLinearPhase && !mLinearPhaseClean) {
      mLinearPhase.RestartStream();
      mLinearPhaseClean = true;
    }
  }
}

void ProcessingEngine::SetDryDelay(int32_t latency) {
  for (DelayRing& ring : mDryDelay) {
    if (ring.Length() != latency) ring.SetLength(latency);
  }
  mLatencySamples.store(latency, std::memory_order_release);
}

void ProcessingEngine::SetupCrossoverBanks(const GlobalSettings& settings) {
  for (CrossoverBank& bank : mCrossover) {
    SetupCrossoverBank(bank, settings.mbFilterSlope, settings.mb0CrossOverFreq, settings.mb1CrossOverFreq,
                       mProcessingRate);
  }
}

ProcessingEngine::Chain ProcessingEngine::ChainOf(const GlobalSettings& settings) {
  if (settings.enableMultiBand != 1) return Chain::kSingleBand;
  return settings.mbLinearPhaseMode == 1 ? Chain::kMultiBandLinearPhase : Chain::kMultiBandIIR;
}

// The resamplers' round trip and, in linear-phase multiband, the split's delay: there is no
// lookahead, and both report their delays exactly, so no per-factor correction is added.
int32_t ProcessingEngine::LatencyFor(const GlobalSettings& settings) const { return LatencyOfChain(ChainOf(settings)); }

int32_t ProcessingEngine::LatencyOfChain(Chain chain) const {
  static_assert(std::atomic<FactorLatency>::is_always_lock_free);
  const FactorLatency parts = mFactorLatency.load(std::memory_order_acquire);
  return parts.resampling + (chain == Chain::kMultiBandLinearPhase ? parts.linearPhase : 0);
}

std::size_t ProcessingEngine::MemoryBytes() const {
  std::size_t bytes = sizeof(*this) + ScoreMeterMemoryBytes();
  if (mOversampler == &mOwnOversampling) bytes += mOwnOversampling.BytesUsed() - sizeof(mOwnOversampling);
  bytes += mLinearPhase.BytesUsed() - sizeof(mLinearPhase);
  auto bufferBytes = [](const ChannelBufferSet& set) {
    return static_cast<std::size_t>(set.Frames()) * static_cast<std::size_t>(set.NumChannels()) * sizeof(double);
  };
  bytes += bufferBytes(mDryInputCopy) + bufferBytes(mChainInput);
  bytes += mDryDelay.size() * DelayRing::kCapacity * sizeof(double);
  for (const auto* values : {&mStageLevels.larger, &mStageLevels.left, &mStageLevels.right})
    bytes += values->capacity() * sizeof(double);
  for (const LoudnessMeter* meter : {&mLoudnessIn, &mLoudnessOut}) {
    bytes += (meter->momentary.ring.capacity() + meter->gate.blocks.capacity()) * sizeof(double);
    bytes += meter->gate.bins.BytesUsed();
  }
  return bytes;
}

} // namespace ferrolith

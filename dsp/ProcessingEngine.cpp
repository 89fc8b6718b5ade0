#include "ProcessingEngine.h"

#include <algorithm>
#include <cmath>

#include "DspMath.h"

namespace {

int32_t FactorOfIndex(int32_t osIndex) { return osIndex >= 1 && osIndex <= 8 ? 1 << osIndex : 1; }

// Chain changes fade out and in over this time, short enough to feel immediate.
constexpr double kChainFadeSeconds = 0.005;

} // namespace

ProcessingEngine::ProcessingEngine() {
  curveView_.Attach({&stages_[0].DisplayExchange(), &stages_[1].DisplayExchange(),
                     &stages_[2].DisplayExchange(), &stages_[3].DisplayExchange()});
}

void ProcessingEngine::Prepare(const EngineSetup& setup, const GlobalSettings& settings) {
  setup_ = setup;
  // A host that reports no usable rate still gets a consistent state.
  if (!(setup_.sampleRate > 0.0) || !std::isfinite(setup_.sampleRate)) setup_.sampleRate = 44100.0;
  setup_.maxBlockSize = std::max<int32_t>(1, setup.maxBlockSize);
  setup_.numInputChannels = std::max<int32_t>(0, setup.numInputChannels);
  setup_.numOutputChannels = std::max<int32_t>(0, setup.numOutputChannels);
  const double fs = setup_.sampleRate;
  const int32_t B = setup_.maxBlockSize;

  // A factor prepared or asked for while processing ran is not needed: the factor is set here.
  ReturnPreparedFactor();
  factorRequested_ = false;
  factorWorker_.Start();
  kernelWorker_.Start();
  kernelsRequested_ = false;
  // Every factor's resamplers are built here, so a later change of factor allocates nothing.
  oversampler_->Setup(kMaxOversamplingFactor, B, 2, 2, fs);
  const int32_t factor = SupportedFactor(setup_.osIndex);
  if (isPrepared_ && factor != factor_) {
    // As a switch while playing would: meters and scores of the old factor are out of date.
    RequestMeasurementReset();
    RequestPeakDisplayReset();
  }

  for (ClipUnit& unit : finalClip_) unit.SetMetered(false);
  for (ClipUnit& unit : deltaClip_) unit.SetMetered(false);
  InitLoudnessMeter(loudnessIn_, fs);
  InitLoudnessMeter(loudnessOut_, fs);
  // The bypass crossfade is stepped at the base rate, so its ramp spans one base-rate block at
  // every oversampling factor.
  bypassRamp_.Reset(1.0 - settings.bypassMode, B);

  linearPhase_.Prepare(fs, factor, B);
  // Preparation keeps the convolver's stream when rate and factor stay; the audio in it is stale.
  linearPhaseClean_ = false;
  activeChain_ = Chain::kSingleBand;
  dryInputCopy_.Resize(B, setup_.numInputChannels);
  chainInput_.Resize(B, 2);
  // Preparation starts the chain at once (silent only while the resamplers fill); fades serve
  // chain and factor changes while the stream runs.
  chainOutputFade_ = 1.0;
  chainInputFade_ = 1.0;
  factorOutputFade_ = 1.0;
  factorInputFade_ = 1.0;
  chainFadeStep_ = 1.0 / std::max(1.0, kChainFadeSeconds * fs);
  for (DelayRing& ring : dryDelay_) ring.Allocate();

  StartFactor(factor, settings);
  if (ChainOf(settings) == Chain::kMultiBandLinearPhase) {
    linearPhase_.Build(settings.mbFilterSlope, settings.mb0CrossOverFreq, settings.mb1CrossOverFreq);
  }
  activeChain_ = ChainOf(settings);
  curveView_.Prepare(processingRate_);
  factorSwitchesSeen_ = factorSwitches_.load(std::memory_order_acquire);
  PublishReadouts();
  isPrepared_ = true;
}

int32_t ProcessingEngine::SupportedFactor(int32_t osIndex) const {
  const int32_t wanted = FactorOfIndex(osIndex);
  return wanted <= oversampler_->MaxFactor() ? wanted : 1;
}

// Everything that depends on the processing rate, from a clean state. Allocates nothing once
// Prepare has run, so the audio thread uses it to switch factors; the linear-phase crossover
// must already be prepared for the factor.
void ProcessingEngine::StartFactor(int32_t factor, const GlobalSettings& settings) {
  const double fs = setup_.sampleRate;
  const int32_t B = setup_.maxBlockSize;
  oversampler_->SelectFactor(factor);
  factor_ = std::max<int32_t>(1, oversampler_->CurrentFactor());
  resamplingLatency_ = factor_ > 1 ? oversampler_->RoundTripLatency() : 0;
  processingRate_ = factor_ * fs;
  factorLatency_.store({resamplingLatency_, linearPhase_.LatencySamples()}, std::memory_order_release);
  const double R = processingRate_;

  const int32_t rampLength = std::max<int32_t>(1, static_cast<int32_t>(B / fs * R));
  for (std::size_t s = 0; s < stages_.size(); ++s) {
    stages_[s].Reset(R, rampLength, settings.clipStage[s], drift_);
  }
  for (ClipUnit& unit : finalClip_) unit.Reset(fs, drift_);
  for (ClipUnit& unit : deltaClip_) unit.Reset(R, drift_);
  deltaRamp_.Reset(1.0 - settings.deltaMode, rampLength);
  mbOutputVolume_.Reset(settings.mbOutputVolume_dB, rampLength);

  for (DCFilter& filter : dcFilter_) filter.Reset();
  for (CrossoverBank& bank : crossover_) ResetCrossoverBank(bank);
  for (DelayRing& ring : dryDelay_) ring.Clear();
  ApplySettings(settings);
  SetDryDelay(LatencyFor(settings));

  const double releaseR = dspmath::ReleaseCoefficient(0.5, R);
  const double releaseFs = dspmath::ReleaseCoefficient(0.5, fs);
  for (int c = 0; c < 2; ++c) {
    meterInLevel_[static_cast<std::size_t>(c)].Setup(0.0, releaseR, 0);
    meterInHold_[static_cast<std::size_t>(c)].Setup(0.0, releaseR, static_cast<int32_t>(2.0 * R));
    meterOutLevel_[static_cast<std::size_t>(c)].Setup(0.0, releaseFs, 0);
    meterOutHold_[static_cast<std::size_t>(c)].Setup(0.0, releaseFs, static_cast<int32_t>(2.0 * fs));
  }
  clipLevelEnvelope_.Setup(0.0, releaseR, 0);
  PreparePeakHistory(settings.peakDisplaySpeed);
}

void ProcessingEngine::UpdateLatencyAndCrossover(const GlobalSettings& settings) {
  ApplySettings(settings);
  SetDryDelay(LatencyFor(settings));
  if (ChainOf(settings) == Chain::kMultiBandLinearPhase) {
    linearPhase_.Build(settings.mbFilterSlope, settings.mb0CrossOverFreq, settings.mb1CrossOverFreq);
  }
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
  return s;
}

bool ProcessingEngine::FollowFactorAndSettings(const GlobalSettings& settings, const BlockContext& context) {
  FollowFactor(settings, context);
  if (preparedFactor_ && factorOutputFade_ <= 0.0) SwitchFactor(settings);
  FollowSettings(settings, context);
  for (std::size_t s = 0; s < stages_.size(); ++s) stages_[s].SetTargets(settings.clipStage[s]);
  bypassRamp_.SetTarget(1.0 - settings.bypassMode);
  deltaRamp_.SetTarget(1.0 - settings.deltaMode);
  mbOutputVolume_.SetTarget(settings.mbOutputVolume_dB);
  return preparedFactor_ != nullptr;
}

void ProcessingEngine::FollowSettings(const GlobalSettings& settings, const BlockContext& context) {
  if (!(SettingsInForce::Of(settings) == inForce_)) ApplySettings(settings);
  if (settings.peakDisplaySpeed != peakSpeedInForce_) PreparePeakHistory(settings.peakDisplaySpeed);
  FollowLinearPhaseKernels(settings, context.renderingOffline);
}

void ProcessingEngine::FollowLinearPhaseKernels(const GlobalSettings& settings, bool offline) {
  if (!offline) {
    if (LinearPhaseKernelSet* set = kernelWorker_.TakeResult()) {
      // Until the newest request is answered, it is still on its way; an older answer is nearer
      // the settings than what plays, unless it was designed for an earlier factor (dropped).
      const bool answered = set->Matches(kernelRequest_);
      linearPhase_.Adopt(*set);
      kernelWorker_.ReturnSet();
      if (answered) kernelsRequested_ = false;
    }
  }
  if (ChainOf(settings) != Chain::kMultiBandLinearPhase) return;
  const int32_t slope = settings.mbFilterSlope;
  const double f1 = settings.mb0CrossOverFreq;
  const double f2 = settings.mb1CrossOverFreq;
  if (linearPhase_.Matches(slope, f1, f2)) return;
  if (offline) {
    linearPhase_.Build(slope, f1, f2);
    return;
  }
  // The old kernels play on until the worker's arrive.
  const LinearPhaseKernelRequest request = linearPhase_.RequestFor(slope, f1, f2);
  if (kernelsRequested_ && request == kernelRequest_) return;
  kernelWorker_.Request(request);
  kernelRequest_ = request;
  kernelsRequested_ = true;
}

void ProcessingEngine::ApplySettings(const GlobalSettings& settings) {
  inForce_ = SettingsInForce::Of(settings);
  const ClipStageSettings& stage0 = settings.clipStage[0];
  double ceilingP;
  double ceilingN;
  if (settings.enableMultiBand == 1) {
    ceilingP = ceilingN = settings.mbCeil_dBFS + settings.mbOutputVolume_dB;
  } else if (stage0.dualMode != 0) {
    ceilingP = stage0.ceilingP_dBFS + stage0.outputVolume_dB;
    ceilingN = (stage0.linkCeilPN != 0 ? stage0.ceilingP_dBFS : stage0.ceilingN_dBFS) +
               stage0.outputVolume_dB;
  } else {
    ceilingP = ceilingN = stage0.ceilingP_dBFS + stage0.outputVolume_dB;
  }
  if (factor_ == 1) {
    // Without oversampling a sample landing exactly on the ceiling stays unclipped.
    ceilingP += 0.0004;
    ceilingN += 0.0004;
  }
  const auto finalSettings = ClipUnitSettings::HardClip(ceilingP, ceilingN, stage0.dualMode == 0);
  for (ClipUnit& unit : finalClip_) unit.Setup(finalSettings, false);
  const auto deltaSettings = ClipUnitSettings::HardClip(3.0, 3.0, true);
  for (ClipUnit& unit : deltaClip_) unit.Setup(deltaSettings, false);

  SetupCrossoverBanks(settings);
  if (ChainOf(settings) == Chain::kMultiBandLinearPhase) {
    // Coming back into use, the convolver must not replay what it held when it was left.
    if (activeChain_ != Chain::kMultiBandLinearPhase && !linearPhaseClean_) {
      linearPhase_.RestartStream();
      linearPhaseClean_ = true;
    }
  }
}

void ProcessingEngine::SetDryDelay(int32_t latency) {
  for (DelayRing& ring : dryDelay_) {
    if (ring.Length() != latency) ring.SetLength(latency);
  }
  latencySamples_.store(latency, std::memory_order_release);
}

void ProcessingEngine::SetupCrossoverBanks(const GlobalSettings& settings) {
  for (CrossoverBank& bank : crossover_) {
    SetupCrossoverBank(bank, settings.mbFilterSlope, settings.mb0CrossOverFreq,
                       settings.mb1CrossOverFreq, processingRate_);
  }
}

ProcessingEngine::Chain ProcessingEngine::ChainOf(const GlobalSettings& settings) {
  if (settings.enableMultiBand != 1) return Chain::kSingleBand;
  return settings.mbLinearPhaseMode == 1 ? Chain::kMultiBandLinearPhase : Chain::kMultiBandIIR;
}

// The resamplers' round trip and, in linear-phase multiband, the split's delay: there is no
// lookahead, and both report their delays exactly, so no per-factor correction is added.
int32_t ProcessingEngine::LatencyFor(const GlobalSettings& settings) const {
  static_assert(std::atomic<FactorLatency>::is_always_lock_free);
  const FactorLatency parts = factorLatency_.load(std::memory_order_acquire);
  return parts.resampling + (ChainOf(settings) == Chain::kMultiBandLinearPhase ? parts.linearPhase : 0);
}

std::size_t ProcessingEngine::MemoryBytes() const {
  std::size_t bytes = sizeof(*this) + ScoreMeterMemoryBytes();
  if (oversampler_ == &ownOversampling_) bytes += ownOversampling_.BytesUsed() - sizeof(ownOversampling_);
  bytes += linearPhase_.BytesUsed() - sizeof(linearPhase_);
  auto bufferBytes = [](const ChannelBufferSet& set) {
    return static_cast<std::size_t>(set.Frames()) * static_cast<std::size_t>(set.NumChannels()) * sizeof(double);
  };
  bytes += bufferBytes(dryInputCopy_) + bufferBytes(chainInput_);
  bytes += dryDelay_.size() * DelayRing::kCapacity * sizeof(double);
  for (const LoudnessMeter* meter : {&loudnessIn_, &loudnessOut_}) {
    bytes += (meter->momentary.ring.capacity() + meter->gate.blocks.capacity()) * sizeof(double);
  }
  return bytes;
}


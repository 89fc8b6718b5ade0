// The block callback: ramps, transport, measurement resets, the chain (directly or inside the
// oversampler), then at the base rate the DC filter, final clip, dry path, meters, spectrum feed
// and bypass crossfade; around a change of factor or latency, the fades of the whole input and
// output.

#include <algorithm>
#include <array>
#include <cmath>

#include "DspMath.h"
#include "ProcessingEngine.h"
#include "ScopedDenormalFlush.h"
#include "StereoChannelMap.h"

void ProcessingEngine::Process(const double* const* in, double* const* out, int32_t numInputs,
                               int32_t numOutputs, int32_t frames, const GlobalSettings& settings,
                               const BlockContext& context) {
  const int32_t n = std::min(numInputs, setup_.numInputChannels);
  const int32_t m = std::min(numOutputs, setup_.numOutputChannels);
  if (!isPrepared_ || std::min(n, m) <= 0 || frames <= 0 || !in || !out) return;
  ScopedDenormalFlush flush;

  // A block longer than prepared is cut into prepared-size pieces, and a piece ends where a
  // waiting change finds the output faded out; each piece counts as a block.
  std::array<const double*, kMaxPieceChannels> inPiece{};
  std::array<double*, kMaxPieceChannels> outPiece{};
  const int32_t nPiece = std::min(n, kMaxPieceChannels);
  const int32_t mPiece = std::min(m, kMaxPieceChannels);
  const int32_t B = setup_.maxBlockSize;
  for (int32_t offset = 0; offset < frames;) {
    const int32_t length = std::min(B, frames - offset);
    if (offset == 0) {
      offset += ProcessPiece(in, out, n, m, length, settings, context);
      continue;
    }
    for (int32_t c = 0; c < nPiece; ++c) inPiece[static_cast<std::size_t>(c)] = in[c] ? in[c] + offset : nullptr;
    for (int32_t c = 0; c < mPiece; ++c) outPiece[static_cast<std::size_t>(c)] = out[c] ? out[c] + offset : nullptr;
    offset += ProcessPiece(inPiece.data(), outPiece.data(), nPiece, mPiece, length, settings, context);
  }
  PublishReadouts();
}

int32_t ProcessingEngine::ProcessPiece(const double* const* in, double* const* out, int32_t n,
                                       int32_t m, int32_t frames, const GlobalSettings& settings,
                                       const BlockContext& context) {
  // A factor the block asks for is prepared by the worker while the old one plays on; once it
  // is ready the output fades out, and where it is silent the factor switches.
  FollowFactor(settings, context);
  if (preparedFactor_ && factorOutputFade_ <= 0.0) SwitchFactor(settings);
  const bool factorWanted = preparedFactor_ != nullptr;
  FollowSettings(settings, context);
  for (std::size_t s = 0; s < stages_.size(); ++s) stages_[s].SetTargets(settings.clipStage[s]);
  bypassRamp_.SetTarget(1.0 - settings.bypassMode);
  deltaRamp_.SetTarget(1.0 - settings.deltaMode);
  mbOutputVolume_.SetTarget(settings.mbOutputVolume_dB);

  // The linear-phase split is switched to only once its first kernels are in: until then the
  // old chain plays on with its latency, as the old factor does while a new one is prepared.
  const Chain wanted = ChainOf(settings);
  const bool kernelsWanted = wanted == Chain::kMultiBandLinearPhase && !linearPhase_.HasKernels();
  bool chainWanted = wanted != activeChain_ && !kernelsWanted;

  // A new latency (the linear-phase split turned on or off) moves the dry path's delay, which
  // bypass plays: like a factor change, it waits until the whole output has faded out, then the
  // dry path restarts from silence and everything fades back in.
  bool latencyWanted = LatencyFor(settings) != LatencySamples() && !kernelsWanted;
  if (latencyWanted && factorOutputFade_ <= 0.0) {
    RestartDryPath(LatencyFor(settings));
    latencyWanted = false;
  }

  // A chain that is no longer wanted has faded out by now: start the new one, with the new
  // latency in force.
  if (chainWanted && chainOutputFade_ <= 0.0 && !latencyWanted) {
    SwitchChain(wanted, settings);
    chainWanted = false;
  }
  frames = FramesUntilSwitch(frames, factorWanted || latencyWanted, chainWanted);

  FollowTransport(settings, context);
  if (measurementResetRequested_.exchange(false, std::memory_order_acq_rel)) ResetMeasurements();

  // From here on the chains read only the copies, so the host may pass the same buffers for
  // input and output. Non-finite input samples become silence.
  for (int32_t c = 0; c < n; ++c) {
    if (!in[c]) continue;
    double* copy = dryInputCopy_.Channel(c);
    for (int32_t i = 0; i < frames; ++i) copy[i] = dspmath::Finite(in[c][i]);
  }
  if (factorInputFade_ < 1.0) FadeInFactorInput(n, frames);

  RunChains(out, n, m, frames, settings, context);
  if (chainWanted || chainOutputFade_ < 1.0) FadeOutChain(out, m, frames, chainWanted);
  FinishOutput(out, n, m, frames, settings);
  // After a switch the output fades back in from silence; a linear-phase split switched to
  // without kernels (the chain changed after the factor was prepared) keeps it down until the
  // worker's kernels arrive.
  const bool splitSilent = activeChain_ == Chain::kMultiBandLinearPhase && !linearPhase_.HasKernels();
  const bool holdOut = factorWanted || latencyWanted || (factorOutputFade_ <= 0.0 && splitSilent);
  if (holdOut || factorOutputFade_ < 1.0) FadeFactorOutput(out, m, frames, holdOut);
  return frames;
}

// A change that waits for silence (of the whole output, or of the chain's) starts as soon as the
// fade-out ends rather than at the next host block, so a long block loses no more than the fade.
int32_t ProcessingEngine::FramesUntilSwitch(int32_t frames, bool outputWanted, bool chainWanted) const {
  auto framesToSilence = [this](double fade) {
    return static_cast<int32_t>(std::ceil(fade / chainFadeStep_ - 1e-6));
  };
  if (outputWanted && factorOutputFade_ > 0.0) frames = std::min(frames, framesToSilence(factorOutputFade_));
  if (chainWanted && chainOutputFade_ > 0.0) frames = std::min(frames, framesToSilence(chainOutputFade_));
  return std::max(frames, 1);
}

void ProcessingEngine::FollowTransport(const GlobalSettings& settings, const BlockContext& context) {
  bool running = true;
  if (settings.dawSyncMode > 0 && context.hasTransportTempo) {
    running = context.transportRunning;
    if (running && !transportRunning_) {
      RequestMeasurementReset();
      RequestPeakDisplayReset();
    }
  }
  transportRunning_ = running;
  for (ClipStage& stage : stages_) {
    for (ClipUnit* unit : {&stage.LeftUnit(), &stage.RightUnit()}) {
      unit->ClipMeter().integrating = running;
      unit->AmountMeter().integrating = running;
    }
  }
}

void ProcessingEngine::ResetMeasurements() {
  for (ClipStage& stage : stages_) {
    for (ClipUnit* unit : {&stage.LeftUnit(), &stage.RightUnit()}) {
      unit->ClipMeter().Clear();
      unit->AmountMeter().Clear();
    }
  }
  ClearLoudnessMeter(loudnessIn_);
  ClearLoudnessMeter(loudnessOut_);
  for (auto* envelopes : {&meterInLevel_, &meterInHold_, &meterOutLevel_, &meterOutHold_}) {
    for (PeakEnvelope& e : *envelopes) e.Clear();
  }
  peakMaxIn_ = 0.0;
  peakMaxOut_ = 0.0;
}

void ProcessingEngine::SwitchChain(Chain chain, const GlobalSettings& settings) {
  activeChain_ = chain;
  if (chain == Chain::kMultiBandIIR) {
    // Filter state left from an earlier use is stale audio.
    for (CrossoverBank& bank : crossover_) ResetCrossoverBank(bank);
    SetupCrossoverBanks(settings);
  } else if (chain == Chain::kMultiBandLinearPhase && !linearPhaseClean_) {
    linearPhase_.RestartStream();
    linearPhaseClean_ = true;
  }
  // The resamplers still hold the old chain's input and output; the new chain starts from
  // cleared ones, whose output begins after their delay.
  if (factor_ > 1) oversampler_->SelectFactor(factor_);
  // When the whole input and output fade in from this block on, the chain's own fades would
  // only steepen them.
  const bool everythingFadesIn = factorInputFade_ <= 0.0;
  chainInputFade_ = everythingFadesIn ? 1.0 : 0.0;
  if (everythingFadesIn) chainOutputFade_ = 1.0;
}

// Audio thread, piece start, whole output faded out: the dry path takes its new delay from
// silence, and the input (dry and chain alike) and the output fade back in.
void ProcessingEngine::RestartDryPath(int32_t latency) {
  for (DelayRing& ring : dryDelay_) ring.Clear();
  SetDryDelay(latency);
  factorInputFade_ = 0.0;
}

// The chain's input (at most two channels) with the fade-in after a chain start applied; the dry
// copy itself stays untouched for the dry path.
const double* const* ProcessingEngine::FadedChainInput(int32_t n, int32_t frames) {
  if (chainInputFade_ >= 1.0) return dryInputCopy_.Channels();
  const int32_t channels = std::min(n, 2);
  double fade = chainInputFade_;
  for (int32_t c = 0; c < channels; ++c) {
    fade = chainInputFade_;
    const double* source = dryInputCopy_.Channel(c);
    double* faded = chainInput_.Channel(c);
    for (int32_t i = 0; i < frames; ++i) {
      fade = std::min(1.0, fade + chainFadeStep_);
      faded[i] = source[i] * fade;
    }
  }
  chainInputFade_ = fade;
  return chainInput_.Channels();
}

// Fades the chain's base-rate output down while a change of chain waits or the new chain's
// resamplers fill (out), else back up.
void ProcessingEngine::FadeOutChain(double* const* out, int32_t m, int32_t frames, bool fadeOut) {
  const int32_t channels = std::min(m, 2);
  const double step = fadeOut ? -chainFadeStep_ : chainFadeStep_;
  double fade = chainOutputFade_;
  for (int32_t c = 0; c < channels; ++c) {
    if (!out[c]) continue;
    fade = chainOutputFade_;
    for (int32_t i = 0; i < frames; ++i) {
      fade = std::clamp(fade + step, 0.0, 1.0);
      out[c][i] *= fade;
    }
  }
  chainOutputFade_ = EndOfFade(chainOutputFade_, step, frames);
}

void ProcessingEngine::RunChains(double* const* out, int32_t n, int32_t m, int32_t frames,
                                 const GlobalSettings& settings, const BlockContext& context) {
  const double* const* chainInput = FadedChainInput(n, frames);
  if (factor_ == 1) {
    ProcessChain(chainInput, out, frames, n, m, settings, context);
    return;
  }
  const int32_t upChannels = std::min(n, 2);
  const int32_t downChannels = std::min(m, 2);
  std::array<const double*, 2> up{};
  std::array<double*, 2> down{};
  int32_t count = 0;
  for (int32_t c = 0; c < upChannels; ++c) {
    count = oversampler_->UpSample(c, chainInput[c], frames);
    up[static_cast<std::size_t>(c)] = oversampler_->UpOutput(c);
  }
  for (int32_t c = 0; c < downChannels; ++c) down[static_cast<std::size_t>(c)] = oversampler_->DownInput(c);
  ProcessChain(up.data(), down.data(), count, n, m, settings, context);

  int32_t available = 0;
  for (int32_t c = 0; c < downChannels; ++c) available = oversampler_->DownSample(c, count);
  // Cleared resamplers give fewer samples than they were fed until their delay has filled: what
  // they give is the end of the block, and only the samples before it are silence.
  const int32_t delivered = std::clamp(available, 0, frames);
  const int32_t head = frames - delivered;
  for (int32_t c = 0; c < downChannels; ++c) {
    if (!out[c]) continue;
    std::fill_n(out[c], head, 0.0);
    std::copy_n(oversampler_->DownOutput(c), delivered, out[c] + head);
  }
}

void ProcessingEngine::FinishOutput(double* const* out, int32_t n, int32_t m, int32_t frames,
                                    const GlobalSettings& settings) {
  const StereoChannelMap map = StereoChannelMap::For(n, m);
  double* outL = out[map.leftDestination];
  double* outR = out[map.rightDestination];
  const double* dryL = dryInputCopy_.Channel(map.leftSource);
  const double* dryR = dryInputCopy_.Channel(map.rightSource);
  if (!outL || !outR || !dryL || !dryR) return;

  const bool dcBlock = settings.dcBlockMode > 0;
  const bool finisher = settings.finisherMode == 1;
  if (!dcBlock && !finisher) {
    // Only the guard against non-finite samples; written so that it runs two at a time.
    for (int32_t i = 0; i < frames; ++i) {
      const double l = outL[i];
      const double r = outR[i];
      outL[i] = l - l == 0.0 ? l : 0.0;
      if (map.writesRight) outR[i] = r - r == 0.0 ? r : 0.0;
    }
  }
  for (int32_t i = 0; i < frames && (dcBlock || finisher); ++i) {
    double l = dspmath::Finite(outL[i]);
    double r = dspmath::Finite(outR[i]);
    if (dcBlock) {
      l = dcFilter_[0].Process(l);
      r = dcFilter_[1].Process(r);
    }
    if (finisher) {
      l = finalClip_[0].ClipSample(l);
      r = finalClip_[1].ClipSample(r);
    }
    outL[i] = l;
    if (map.writesRight) outR[i] = r;
  }

  // Bypass plays the dry signal at stage 0's output volume in single band.
  const double outputVolume_dB = settings.clipStage[0].outputVolume_dB;
  double dryGain = dspmath::DbToAmp(outputVolume_dB);
  if (settings.enableMultiBand == 1) dryGain = 1.0;
  else if (outputVolume_dB < -143.9) dryGain = 0.0;

  const bool feedSpectrum = settings.disableDisplayAnimations == 0;
  // Runs of samples through the meters, so each meter keeps its state in registers.
  constexpr int32_t kRun = 64;
  std::array<double, kRun> delayedL{};
  std::array<double, kRun> delayedR{};
  for (int32_t start = 0; start < frames; start += kRun) {
    const int32_t count = std::min(kRun, frames - start);
    double* wetL = outL + start;
    double* wetR = outR + start;
    double* dL = delayedL.data();
    double* dR = delayedR.data();
    for (int32_t j = 0; j < count; ++j) {
      dL[j] = dryDelay_[0].Process(dryL[start + j]);
      dR[j] = dryDelay_[1].Process(dryR[start + j]);
    }
    std::array<double, kRun> levelL;
    std::array<double, kRun> levelR;
    double peakIn = peakMaxIn_;
    double peakOut = peakMaxOut_;
    for (int32_t j = 0; j < count; ++j) {
      const double aL = std::fabs(wetL[j]);
      const double aR = std::fabs(wetR[j]);
      levelL[static_cast<std::size_t>(j)] = aL;
      levelR[static_cast<std::size_t>(j)] = aR;
      peakIn = std::max({peakIn, std::fabs(dL[j]), std::fabs(dR[j])});
      peakOut = std::max({peakOut, aL, aR});
    }
    peakMaxIn_ = peakIn;
    peakMaxOut_ = peakOut;
    PeakEnvelope::ProcessRuns<4>({&meterOutLevel_[0], &meterOutHold_[0], &meterOutLevel_[1], &meterOutHold_[1]},
                                 {levelL.data(), levelL.data(), levelR.data(), levelR.data()}, count);
    ProcessLoudnessBlocks(loudnessIn_, dL, dR, loudnessOut_, wetL, wetR, transportRunning_, count);
    if (feedSpectrum) PushSpectrumRun(dL, dR, wetL, wetR, count);
    for (int32_t j = 0; j < count; ++j) {
      const double b = bypassRamp_.Next();
      const double wL = wetL[j];
      const double wR = wetR[j];
      wetL[j] = dL[j] * dryGain * (1.0 - b) + wL * b;
      if (map.writesRight) wetR[j] = wR * b + dR[j] * dryGain * (1.0 - b);
    }
  }
}

// PushSpectrumSample for each sample of a run: a full frame still goes out only when the next
// sample arrives.
void ProcessingEngine::PushSpectrumRun(const double* dryL, const double* dryR, const double* wetL,
                                       const double* wetR, int32_t count) {
  for (int32_t j = 0; j < count;) {
    if (spectrumFill_ >= SpectrumFrame::kLength) PushSpectrumSample(0.5 * (dryL[j] + dryR[j]), 0.5 * (wetL[j] + wetR[j]));
    else {
      const int32_t room = std::min(count - j, SpectrumFrame::kLength - spectrumFill_);
      const auto fill = static_cast<std::size_t>(spectrumFill_);
      for (int32_t i = 0; i < room; ++i) {
        spectrumFrame_.signalA[fill + static_cast<std::size_t>(i)] = static_cast<float>(0.5 * (dryL[j + i] + dryR[j + i]));
        spectrumFrame_.signalB[fill + static_cast<std::size_t>(i)] = static_cast<float>(0.5 * (wetL[j + i] + wetR[j + i]));
      }
      spectrumFill_ += room;
      j += room;
      continue;
    }
    ++j;
  }
}

void ProcessingEngine::PushSpectrumSample(double dry, double wet) {
  if (spectrumFill_ >= SpectrumFrame::kLength) {
    spectrumFrame_.controlTag = SpectrumFrame::kControlTag;
    spectrumFrame_.channelCount = 2;
    spectrumFrame_.channelOffset = 0;
    spectrumFrame_.countA = SpectrumFrame::kLength;
    spectrumFrame_.countB = SpectrumFrame::kLength;
    spectrumFrame_.sampleRate = static_cast<float>(setup_.sampleRate);
    spectrumFrame_.reset = 0;
    if (sink_) sink_->PushSpectrumFrame(spectrumFrame_);
    spectrumFill_ = 0;
  }
  const auto i = static_cast<std::size_t>(spectrumFill_);
  spectrumFrame_.signalA[i] = static_cast<float>(dry);
  spectrumFrame_.signalB[i] = static_cast<float>(wet);
  ++spectrumFill_;
}

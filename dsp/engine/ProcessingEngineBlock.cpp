// The block callback, as the numbered stages of ProcessPiece: settings and ramps, the changes
// that wait for silence, transport and measurement resets, the input (in place or copied), the
// chain (directly or inside the oversampler), then at the base rate the DC filter, final clip, dry path and
// bypass crossfade, and the fades of a change. The transitions and the meters live in their own
// files.

#include <algorithm>
#include <array>
#include <functional>

#include "DspMath.h"
#include "ProcessingEngine.h"
#include "ProcessingEngineRuns.h"
#include "ScopedDenormalFlush.h"
#include "StereoChannelMap.h"

namespace ferrolith {

void ProcessingEngine::Process(const double* const* in, double* const* out, int32_t numInputs, int32_t numOutputs,
                               int32_t frames, const GlobalSettings& settings, const BlockContext& context) {
  const int32_t n = std::min(numInputs, mSetup.numInputChannels);
  const int32_t m = std::min(numOutputs, mSetup.numOutputChannels);
  if (!mIsPrepared || std::min(n, m) <= 0 || frames <= 0 || !in || !out) return;
  ScopedDenormalFlush flush;

  // A block longer than prepared is cut into prepared-size pieces, and a piece ends where a
  // waiting change finds the output faded out; each piece counts as a block.
  std::array<const double*, kMaxPieceChannels> inPiece{};
  std::array<double*, kMaxPieceChannels> outPiece{};
  const int32_t nPiece = std::min(n, kMaxPieceChannels);
  const int32_t mPiece = std::min(m, kMaxPieceChannels);
  const int32_t B = mSetup.maxBlockSize;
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
  FollowHistoryRoom();
  PublishReadouts();
}

int32_t ProcessingEngine::ProcessPiece(const double* const* in, double* const* out, int32_t n, int32_t m,
                                       int32_t frames, const GlobalSettings& settings, const BlockContext& context) {
  // 1. The settings: the factor they ask for (prepared by the worker while the old one plays,
  //    switched to where the output is silent), everything derived from them, the ramp targets.
  //    At the stream's start the output counts as silent already, and what starts there starts
  //    without a fade: the first block's settings play as if they had been prepared.
  if (!mStreamStarted) mFactorOutputFade = mChainOutputFade = 0.0;
  const bool factorWanted = FollowFactorAndSettings(settings, context);
  // 2. Changes that wait for silence start once it is there: a new latency, a new chain.
  const WaitingChanges waiting = StartWaitingChanges(settings, factorWanted);
  if (!mStreamStarted) {
    mFactorOutputFade = mFactorInputFade = mChainOutputFade = mChainInputFade = 1.0;
    mStreamStarted = true;
  }
  // 3. The piece ends where a waiting change finds the output faded out.
  frames = FramesUntilSwitch(frames, waiting);
  if (mFactorRequested && !mPreparedFactor) mFactorWaitFrames += frames;
  if (mKernelsRequested) mKernelLagFrames += frames;
  if (mKernelHandOverFrames >= 0) mKernelHandOverFrames += frames;
  // 4. Transport and measurement resets.
  FollowTransport(settings, context);
  if (mMeasurementResetRequested.exchange(false, std::memory_order_acq_rel)) ResetMeasurements();
  // 5. Where the chain and the dry path read the input: in place, or copies (faded in after a switch).
  CopyInput(in, out, n, m, frames);
  // 6. The chain, directly or inside the oversampler.
  RunChains(out, n, m, frames, settings, context);
  // 7. The chain's own fades around a change of chain.
  if (waiting.chain || mChainOutputFade < 1.0) FadeOutChain(out, m, frames, waiting.chain);
  // 8. The base-rate output stage: DC filter, final clip, dry path, meters, bypass.
  FinishOutput(out, n, m, frames, settings);
  // 9. The whole output's fades around a change of factor or latency.
  FadeWholeOutput(out, m, frames, waiting);
  return frames;
}

// The chains and the dry path read the host's input where it is: the host may pass the same
// buffers for input and output, so where an output overlaps an input they read copies, as they
// do while the input fades in and where a sample is not finite (the copy has silence there). A
// copy costs its stores and the cache lines it takes, a check of the input only its reads.
void ProcessingEngine::CopyInput(const double* const* in, double* const* out, int32_t n, int32_t m, int32_t frames) {
  const VectorPath path = BestVectorPath();
  // Buffers of the host's own, which need not be parts of one array: compared in the order
  // std::less gives all pointers.
  auto atOrBefore = [](const double* a, const double* b) { return !std::less<const double*>{}(b, a); };
  bool inPlace = mFactorInputFade >= 1.0;
  for (int32_t c = 0; c < n && inPlace; ++c) {
    if (!in[c]) continue;
    for (int32_t d = 0; d < m && inPlace; ++d)
      inPlace = !out[d] || atOrBefore(in[c] + frames, out[d]) || atOrBefore(out[d] + frames, in[c]);
    inPlace = inPlace && AllFinite(path, in[c], frames);
  }
  for (int32_t c = 0; c < n; ++c) {
    const auto k = static_cast<std::size_t>(c);
    mDryInput[k] = mDryInputCopy.Channel(c);
    if (!in[c]) continue;
    if (inPlace) mDryInput[k] = in[c];
    else CopyFinite(path, in[c], mDryInputCopy.Channel(c), frames);
  }
  if (mFactorInputFade < 1.0) FadeInFactorInput(n, frames);
}

void ProcessingEngine::RunChains(double* const* out, int32_t n, int32_t m, int32_t frames,
                                 const GlobalSettings& settings, const BlockContext& context) {
  const double* const* chainInput = FadedChainInput(n, frames);
  mStageLevels.frames = 0;
  if (mFactor == 1) {
    ProcessChain(chainInput, out, frames, n, m, settings, context);
    return;
  }
  const int32_t upChannels = std::min(n, 2);
  const int32_t downChannels = std::min(m, 2);
  // At high factors a whole block's oversampled samples would leave the caches between
  // up-sampling, the chain and down-sampling: they walk the block together in sub-blocks. The
  // linear-phase split delivers its output in whole blocks, so its chain takes the block at once.
  const int32_t subBlock = FramesPerPass(mFactor, mActiveChain == Chain::kMultiBandLinearPhase, frames);
  std::array<const double*, 2> up{};
  std::array<double*, 2> down{};
  for (int32_t c = 0; c < downChannels; ++c) down[static_cast<std::size_t>(c)] = mOversampler->DownInput(c);
  int32_t delivered = 0;
  for (int32_t offset = 0; offset < frames; offset += subBlock) {
    const int32_t length = std::min(subBlock, frames - offset);
    int32_t count = 0;
    for (int32_t c = 0; c < upChannels; ++c) {
      count = mOversampler->UpSample(c, chainInput[c] + offset, length);
      up[static_cast<std::size_t>(c)] = mOversampler->UpOutput(c);
    }
    ProcessChain(up.data(), down.data(), count, n, m, settings, context);
    int32_t available = 0;
    for (int32_t c = 0; c < downChannels; ++c) available = mOversampler->DownSample(c, count);
    available = std::clamp(available, 0, frames - delivered);
    for (int32_t c = 0; c < downChannels; ++c) {
      if (out[c]) std::copy_n(mOversampler->DownOutput(c), available, out[c] + delivered);
    }
    delivered += available;
  }
  // Cleared resamplers give fewer samples than they were fed until their delay has filled: what
  // they give is the end of the block, and only the samples before it are silence.
  const int32_t head = frames - delivered;
  for (int32_t c = 0; c < downChannels && head > 0; ++c) {
    if (!out[c]) continue;
    std::copy_backward(out[c], out[c] + delivered, out[c] + frames);
    std::fill_n(out[c], head, 0.0);
  }
}

void ProcessingEngine::FinishOutput(double* const* out, int32_t n, int32_t m, int32_t frames,
                                    const GlobalSettings& settings) {
  const StereoChannelMap map = StereoChannelMap::For(n, m);
  double* outL = out[map.leftDestination];
  double* outR = out[map.rightDestination];
  const double* dryL = mDryInput[static_cast<std::size_t>(map.leftSource)];
  const double* dryR = mDryInput[static_cast<std::size_t>(map.rightSource)];
  // The stage's level values wait for the meter pass below only where it meters all of them.
  if (!outL || !outR || !dryL || !dryR || mStageLevels.frames != frames) StepWaitingStageLevels();
  if (!outL || !outR || !dryL || !dryR) return;

  const bool dcBlock = settings.dcBlockMode > 0;
  const bool finisher = settings.finisherMode == 1;
  // Switched on, the DC filter starts from silence: memory kept from an earlier stretch, with
  // other gains, would otherwise come back as a transient of that stretch's size.
  if (dcBlock && !mDcBlockWasOn) {
    for (DCFilter& filter : mDcFilter) filter.Reset();
  }
  mDcBlockWasOn = dcBlock;
  const VectorPath path = BestVectorPath();
  if (!dcBlock && !finisher) {
    // Only the guard against non-finite samples, which writes only where one is found: a check
    // costs its reads, a copy its stores too.
    if (!AllFinite(path, outL, frames)) CopyFinite(path, outL, outL, frames);
    if (map.writesRight && !AllFinite(path, outR, frames)) CopyFinite(path, outR, outR, frames);
  }
  for (int32_t i = 0; i < frames && (dcBlock || finisher); ++i) {
    double l = dspmath::Finite(outL[i]);
    double r = dspmath::Finite(outR[i]);
    if (dcBlock) {
      l = mDcFilter[0].Process(l);
      r = mDcFilter[1].Process(r);
    }
    if (finisher) {
      l = mFinalClip[0].ClipSample(l);
      r = mFinalClip[1].ClipSample(r);
    }
    outL[i] = l;
    if (map.writesRight) outR[i] = r;
  }

  // Bypass plays the dry signal at stage 0's output volume in single band.
  const double outputVolume_dB = settings.clipStage[0].outputVolume_dB;
  double dryGain = dspmath::DbToAmp(outputVolume_dB);
  if (settings.enableMultiBand == 1) dryGain = 1.0;
  else if (outputVolume_dB < -143.9) dryGain = 0.0;

  const bool feedSpectrum = FeedsDisplays(settings);
  // Runs of samples through the meters, so each meter keeps its state in registers; each run's
  // delayed samples are written before they are read.
  constexpr int32_t kRun = ChainRunRoom::kOutputRun;
  auto& [delayedL, delayedR] = mRunRoom->delayedDry;
  for (int32_t start = 0; start < frames; start += kRun) {
    const int32_t count = std::min(kRun, frames - start);
    double* wetL = outL + start;
    double* wetR = outR + start;
    // The dry run as heard: the copy itself where the path has no delay (no latency to match).
    auto delayed = [&](DelayRing& delay, const double* dry, double* buffer) {
      if (delay.Length() == 0) return dry;
      delay.ProcessRun(dry, buffer, count);
      return static_cast<const double*>(buffer);
    };
    const double* dL = delayed(mDryDelay[0], dryL + start, delayedL.data());
    const double* dR = delayed(mDryDelay[1], dryR + start, delayedR.data());
    MeterOutputRun(dL, dR, wetL, wetR, count, feedSpectrum, start);
    if (mBypassRamp.Changed()) {
      for (int32_t j = 0; j < count; ++j) {
        const double b = mBypassRamp.Next();
        const double wL = wetL[j];
        const double wR = wetR[j];
        wetL[j] = dL[j] * dryGain * (1.0 - b) + wL * b;
        if (map.writesRight) wetR[j] = wR * b + dR[j] * dryGain * (1.0 - b);
      }
    } else {
      // A ramp at rest gives its target for every sample: the same mix, free to run in vectors.
      // Fully wet, it gives each wet sample back (a negative zero may come back positive, which no
      // one hears), so it is not run.
      const double b = mBypassRamp.Target();
      if (b != 1.0) {
        MixDryAtRest(path, dL, wetL, count, dryGain, b, true);
        if (map.writesRight) MixDryAtRest(path, dR, wetR, count, dryGain, b, false);
      }
    }
  }
  mStageLevels.frames = 0;
}

} // namespace ferrolith

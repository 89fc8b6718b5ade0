// Changes of oversampling factor while the stream runs: the audio thread has the factor worker
// prepare the new factor while the old one plays, then fades the output out, switches where it
// is silent and fades the input in.

#include <algorithm>
#include <thread>
#include <utility>

#include "ProcessingEngine.h"

bool ProcessingEngine::CollectOversamplingChange() {
  const uint32_t switches = factorSwitches_.load(std::memory_order_acquire);
  if (switches == factorSwitchesSeen_) return false;
  factorSwitchesSeen_ = switches;
  curveView_.Prepare(switchedRate_.load(std::memory_order_relaxed));
  return true;
}

FactorRequest ProcessingEngine::FactorRequestFor(int32_t factor, const GlobalSettings& settings) const {
  FactorRequest request;
  request.rate = setup_.sampleRate;
  request.factor = factor;
  request.maxBlock = setup_.maxBlockSize;
  // The kernels depend on the processing rate and take long to design at high factors: the
  // linear-phase chain gets them with the crossover, so that the switch finds them ready.
  if (ChainOf(settings) == Chain::kMultiBandLinearPhase) {
    request.withKernels = true;
    request.slope = settings.mbFilterSlope;
    request.crossover1_Hz = settings.mb0CrossOverFreq;
    request.crossover2_Hz = settings.mb1CrossOverFreq;
  }
  return request;
}

void ProcessingEngine::ReturnPreparedFactor() {
  if (!preparedFactor_) return;
  factorWorker_.ReturnSet();
  preparedFactor_ = nullptr;
}

void ProcessingEngine::FollowFactor(const GlobalSettings& settings, const BlockContext& context) {
  const int32_t wanted = context.osIndex < 0 ? factor_ : SupportedFactor(context.osIndex);
  if (wanted == factor_) {
    // Nothing to change, or the change was taken back (a fade-out begun turns into a fade-in).
    ReturnPreparedFactor();
    factorRequested_ = false;
    // An answer to a request taken back goes straight back.
    if (factorWorker_.TakeResult()) factorWorker_.ReturnSet();
    return;
  }
  if (preparedFactor_ && preparedFactor_->designedFor.factor == wanted) return;
  ReturnPreparedFactor();
  const FactorRequest request = FactorRequestFor(wanted, settings);
  if (!factorRequested_ || !(request == factorRequest_)) {
    factorWorker_.Request(request);
    factorRequest_ = request;
    factorRequested_ = true;
  }
  // Offline the block waits for the worker, so the change lands where it did in any render.
  // Answers to earlier requests go back; the worker designs the newest after them.
  for (;;) {
    if (PreparedFactor* product = factorWorker_.TakeResult()) {
      // A crossover for the wanted factor serves even when the chain changed since it was
      // asked for: the kernels then follow through the kernel worker.
      if (product->designedFor.factor == wanted) {
        preparedFactor_ = product;
        return;
      }
      factorWorker_.ReturnSet();
    }
    if (!context.renderingOffline) return;
    std::this_thread::yield();
  }
}

// Audio thread, output faded out: the new factor starts from silence.
void ProcessingEngine::SwitchFactor(const GlobalSettings& settings) {
  const int32_t factor = preparedFactor_->designedFor.factor;
  std::swap(linearPhase_, preparedFactor_->crossover); // moves buffers; allocates nothing
  preparedFactor_->isDesigned = false;                // it holds the old factor's crossover now
  ReturnPreparedFactor();                              // the worker frees it
  factorRequested_ = false;
  linearPhaseClean_ = true; // prepared from scratch
  StartFactor(factor, settings);
  // Meters and scores of the old factor describe a sound no longer heard.
  ResetMeasurements();
  peakDisplayResetRequested_.store(true, std::memory_order_release);
  factorOutputFade_ = 0.0;
  factorInputFade_ = 0.0;
  switchedRate_.store(processingRate_, std::memory_order_relaxed);
  factorSwitches_.fetch_add(1, std::memory_order_release);
}

// After a switch the input fades in, in place, before the chain and the dry path read it: both
// then rise smoothly out of their cleared state, whatever delay the new factor has.
void ProcessingEngine::FadeInFactorInput(int32_t n, int32_t frames) {
  const int32_t channels = std::min(n, 2);
  double fade = factorInputFade_;
  for (int32_t c = 0; c < channels; ++c) {
    fade = factorInputFade_;
    double* x = dryInputCopy_.Channel(c);
    for (int32_t i = 0; i < frames; ++i) {
      fade = std::min(1.0, fade + chainFadeStep_);
      x[i] *= fade;
    }
  }
  factorInputFade_ = fade;
}

// Fades the whole output, the dry path included (its delay changes with the factor), down while
// a factor change waits and back up after it.
void ProcessingEngine::FadeFactorOutput(double* const* out, int32_t m, int32_t frames, bool fadeOut) {
  const int32_t channels = std::min(m, 2);
  const double step = fadeOut ? -chainFadeStep_ : chainFadeStep_;
  for (int32_t c = 0; c < channels; ++c) {
    if (!out[c]) continue;
    double fade = factorOutputFade_;
    for (int32_t i = 0; i < frames; ++i) {
      fade = std::clamp(fade + step, 0.0, 1.0);
      out[c][i] *= fade;
    }
  }
  factorOutputFade_ = EndOfFade(factorOutputFade_, step, frames);
}

// Changes of oversampling factor while the stream runs: the main thread's request and clean-up,
// and the audio thread's fade out, switch at a block boundary and fade in.

#include <algorithm>
#include <thread>
#include <utility>

#include "ProcessingEngine.h"

void ProcessingEngine::RequestOversampling(int32_t osIndex, const GlobalSettings& settings) {
  if (!isPrepared_) return;
  // Take back a request the audio thread has not started on; its spare stays prepared. A switch
  // under way is waited for: it is short, allocates nothing and never waits for this thread.
  bool withdrawn = false;
  for (int32_t state = factorChange_.load(std::memory_order_acquire); state != kNoFactorChange;
       state = factorChange_.load(std::memory_order_acquire)) {
    if (state == kFactorRequested) {
      withdrawn = factorChange_.compare_exchange_strong(state, kNoFactorChange, std::memory_order_acq_rel);
    } else if (state == kFactorSwitched) {
      CollectOversamplingChange();
    } else {
      std::this_thread::yield();
    }
  }
  // With no request outstanding the audio thread leaves the factor alone.
  const int32_t factor = SupportedFactor(osIndex);
  if (factor == factor_) {
    // Back to the factor in use: a fade-out already begun turns into a fade-in.
    spareLinearPhase_.Release();
    return;
  }
  if (!withdrawn || factor != requestedFactor_) spareLinearPhase_.Prepare(setup_.sampleRate, factor, setup_.maxBlockSize);
  // The kernels depend on the processing rate and take long to design at high factors: the
  // linear-phase chain gets them here, so that the switch finds them ready. Asking again with
  // the same factor after a change of the chain or crossover brings them up to date.
  if (ChainOf(settings) == Chain::kMultiBandLinearPhase) {
    spareLinearPhase_.Build(settings.mbFilterSlope, settings.mb0CrossOverFreq, settings.mb1CrossOverFreq);
  }
  requestedFactor_ = factor;
  factorChange_.store(kFactorRequested, std::memory_order_release);
}

bool ProcessingEngine::CollectOversamplingChange() {
  if (factorChange_.load(std::memory_order_acquire) != kFactorSwitched) return false;
  spareLinearPhase_.Release(); // the old factor's crossover
  curveView_.Prepare(processingRate_);
  factorChange_.store(kNoFactorChange, std::memory_order_release);
  return true;
}

bool ProcessingEngine::OversamplingChangePending() const {
  const int32_t state = factorChange_.load(std::memory_order_acquire);
  return state == kFactorRequested || state == kFactorSwitching;
}

// Processing stopped: Prepare sets the factor itself, and resets what the switch would have.
void ProcessingEngine::DropOversamplingChange() {
  if (factorChange_.exchange(kNoFactorChange, std::memory_order_acq_rel) == kFactorRequested) {
    RequestMeasurementReset();
    RequestPeakDisplayReset();
  }
  spareLinearPhase_.Release();
}

// Audio thread, block start, output faded out: the new factor starts from silence.
void ProcessingEngine::SwitchFactor(const GlobalSettings& settings) {
  int32_t expected = kFactorRequested;
  if (!factorChange_.compare_exchange_strong(expected, kFactorSwitching, std::memory_order_acq_rel)) return;
  std::swap(linearPhase_, spareLinearPhase_); // moves buffers; allocates nothing
  linearPhaseClean_ = true;                   // restarted when it was prepared
  StartFactor(requestedFactor_, settings);
  // Meters and scores of the old factor describe a sound no longer heard.
  ResetMeasurements();
  peakDisplayResetRequested_.store(true, std::memory_order_release);
  factorOutputFade_ = 0.0;
  factorInputFade_ = 0.0;
  factorChange_.store(kFactorSwitched, std::memory_order_release);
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
  factorOutputFade_ = std::clamp(factorOutputFade_ + step * frames, 0.0, 1.0);
}

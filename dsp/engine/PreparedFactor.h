#pragma once
// What a change of oversampling factor needs built before the audio thread can switch: the new
// factor's linear-phase crossover, sized for the new processing rate and, when the linear-phase
// chain is in use, with its kernels designed. Every factor's resamplers already exist, so the
// switch itself allocates nothing. Built by the engine's factor worker (FactorWorker), swapped
// into the engine at the switch; the worker frees the old factor's crossover it gets back.

#include <cstdint>

#include "DesignWorker.h"
#include "LinearPhaseCrossover.h"

namespace ferrolith {

struct FactorRequest {
  double rate = 0.0; // base rate
  int32_t factor = 0;
  int32_t maxBlock = 0;
  // Kernels are designed only for the linear-phase chain; otherwise the crossover stays silent
  // until the chain is switched to and its kernels are asked for.
  bool withKernels = false;
  int32_t slope = 0;
  double crossover1_Hz = 0.0;
  double crossover2_Hz = 0.0;
  bool operator==(const FactorRequest&) const = default;
};

struct PreparedFactor {
  // Builds a fresh crossover for the request (allocates; long at high factors with kernels).
  void Design(const FactorRequest& request);
  void Release();
  bool Matches(const FactorRequest& request) const { return isDesigned && designedFor == request; }

  LinearPhaseCrossover crossover;
  FactorRequest designedFor;
  // Cleared by whoever swaps the crossover out: what it holds then is the old factor's.
  bool isDesigned = false;
};

using FactorWorker = DesignWorker<PreparedFactor, FactorRequest>;

} // namespace ferrolith

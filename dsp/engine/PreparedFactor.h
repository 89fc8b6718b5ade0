#pragma once
// What the linear-phase split needs built before the audio thread can use it at a factor: the
// crossover, sized for the processing rate, with its kernels designed. It exists only while the
// linear-phase chain is in use: a request without it yields an empty crossover, which the audio
// thread swaps in to have the one it held freed. Every factor's resamplers already exist, so a
// switch itself allocates nothing. Built by the engine's factor worker (FactorWorker), swapped
// into the engine at the switch; the worker frees the crossover it gets back.

#include <array>
#include <cstddef>
#include <cstdint>

#include "DesignWorker.h"
#include "GlobalSettings.h"
#include "LinearPhaseCrossover.h"
#include "ProcessingSeams.h"
#include "WorkRoom.h"

namespace ferrolith {

// The bucket rings of the clip stages' meters: two units per stage, two meters per unit.
using MeterRooms = std::array<WorkRoom, static_cast<std::size_t>(GlobalSettings::kNumClipStages) * 4>;

struct FactorRequest {
  double rate = 0.0; // base rate
  int32_t factor = 0;
  int32_t maxBlock = 0;
  // The linear-phase chain is in use: the crossover is built, kernels included. Otherwise the
  // product holds no crossover at all.
  bool withKernels = false;
  int32_t slope = 0;
  double crossover1_Hz = 0.0;
  double crossover2_Hz = 0.0;
  // What the chain will write of the oversampler's buffers at the factor, and what the stages'
  // meters will write at its rate: made resident before the product is handed over, so that the
  // audio thread meets no fresh page there.
  WorkRooms room{};
  MeterRooms meterRoom{};
  bool operator==(const FactorRequest&) const = default;
};

struct PreparedFactor {
  // Builds a fresh crossover for the request (allocates; long at high factors), or none, and
  // makes the request's rooms resident.
  void Design(const FactorRequest& request);
  void Release();
  bool Matches(const FactorRequest& request) const { return isDesigned && designedFor == request; }
  // Made for the setup the request is for (rate and largest block, which size the split's
  // stream), its factor and its use of the split. The crossover frequencies may differ: the
  // kernels then follow the settings through the kernel worker.
  bool Serves(const FactorRequest& wanted) const {
    return isDesigned && designedFor.rate == wanted.rate && designedFor.maxBlock == wanted.maxBlock &&
           designedFor.factor == wanted.factor && designedFor.withKernels == wanted.withKernels;
  }

  LinearPhaseCrossover crossover;
  FactorRequest designedFor;
  // Cleared by whoever swaps the crossover out: what it holds then is the one swapped out.
  bool isDesigned = false;
};

using FactorWorker = DesignWorker<PreparedFactor, FactorRequest>;

} // namespace ferrolith

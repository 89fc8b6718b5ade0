#pragma once
// The worker that designs linear-phase kernels for the audio thread, so that a change of
// crossover never computes kernels (tens of milliseconds at high factors) inside a block. The
// audio thread swaps a finished set into its crossover (LinearPhaseCrossover::Adopt) and hands
// the set, now holding the old kernels, back. A newer request stops a design still running for
// earlier settings (DesignWorker::Request), so the newest are designed next; once a change has
// waited too long unheard, the running design finishes and plays first
// (DesignWorker::RequestAfterHandOver), so a crossover automated without pause is followed.

#include "DesignWorker.h"
#include "LinearPhaseKernels.h"

namespace ferrolith {

using LinearPhaseKernelWorker = DesignWorker<LinearPhaseKernelSet, LinearPhaseKernelRequest>;

} // namespace ferrolith

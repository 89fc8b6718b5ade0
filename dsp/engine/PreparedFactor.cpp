#include "PreparedFactor.h"

#include "LargePages.h"

namespace ferrolith {

void PreparedFactor::Design(const FactorRequest& request) {
  // From scratch, so that no audio of an earlier use is left in the convolver; stopped under
  // way, it serves nothing.
  isDesigned = false;
  crossover.Release();
  if (request.withKernels)
    crossover.PrepareBuilt(request.rate, request.factor, request.maxBlock, request.slope, request.crossover1_Hz,
                           request.crossover2_Hz);
  for (const WorkRoom& room : request.room) PopulateInPlace(room.data, room.bytes);
  for (const WorkRoom& room : request.meterRoom) PopulateInPlace(room.data, room.bytes);
  designedFor = request;
  isDesigned = true;
}

void PreparedFactor::Release() {
  crossover.Release();
  isDesigned = false;
}

} // namespace ferrolith

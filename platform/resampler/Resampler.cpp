#include "Resampler.h"

#include <algorithm>
#include <cstring>

#include "HalfBandDesign.h"
#include "HalfBandDownStage.h"
#include "HalfBandUpStage.h"

using resampler::HalfBandDownStage;
using resampler::HalfBandForStage;
using resampler::HalfBandUpStage;

namespace {

int StagesOf(int factor) {
  int stages = 0;
  while (stages < 8 && (2 << stages) <= factor) ++stages;
  return stages;
}

// Delay of the up-sampling cascade in samples of its output rate. Zero-stuffing keeps each
// input at an even output index, so a stage doubles the delay before it and adds its own.
int UpDelay(int stages) {
  int delay = 0;
  for (int s = 1; s <= stages; ++s) delay = 2 * delay + HalfBandForStage(s).Delay();
  return delay;
}

// The phase of down-sampling stage s given the delay (in samples of its input rate) of what it
// is fed: keeping the sample that makes the delay even lands it on whole output samples.
int DownPhase(int inputDelay, int stage) { return (inputDelay + HalfBandForStage(stage).Delay()) & 1; }

} // namespace

int Resampler::RoundTripLatency(int factor) {
  const int stages = StagesOf(factor);
  int delay = UpDelay(stages);
  for (int s = stages; s >= 1; --s)
    delay = (delay + HalfBandForStage(s).Delay() - DownPhase(delay, s)) / 2;
  return delay;
}

Resampler::Resampler(Direction direction_, int factor_, int maxInputLength)
    : direction(direction_), numStages(StagesOf(factor_)) {
  (void)maxInputLength; // passes are chunked internally, so no buffer grows with the block
  factor = 1 << numStages;
  const int upDelay = UpDelay(numStages);
  if (direction == Direction::kUp) {
    for (int s = 1; s <= numStages; ++s)
      upStages.push_back(std::make_unique<HalfBandUpStage>(HalfBandForStage(s)));
    // Whole input samples' worth of the delay is swallowed; the rest stays in the output.
    primingOutputs = upDelay / factor;
    chunk = std::max(16, 2048 >> std::max(0, numStages - 1));
  } else {
    int delay = upDelay;
    for (int s = numStages; s >= 1; --s) {
      const int phase = DownPhase(delay, s);
      downStages.push_back(std::make_unique<HalfBandDownStage>(HalfBandForStage(s), phase));
      delay = (delay + HalfBandForStage(s).Delay() - phase) / 2;
    }
    // Its own share of the round trip: what the up-sampler has not already swallowed.
    primingOutputs = delay - (upDelay + factor - 1) / factor;
    chunk = std::max(2048, 2 * factor);
  }
  const size_t scratch = static_cast<size_t>(direction == Direction::kUp ? chunk * factor / 2 : chunk / 2);
  if (numStages > 1) {
    scratchA.assign(scratch, 0.0);
    scratchB.assign(scratch, 0.0);
  }
  primingLeft = primingOutputs;
}

Resampler::~Resampler() = default;

size_t Resampler::BytesUsed() const {
  size_t bytes = sizeof(*this) + (scratchA.capacity() + scratchB.capacity()) * sizeof(double);
  for (const auto& stage : upStages) bytes += stage->BytesUsed();
  for (const auto& stage : downStages) bytes += stage->BytesUsed();
  return bytes;
}

void Resampler::clear() {
  for (auto& stage : upStages) stage->Clear();
  for (auto& stage : downStages) stage->Clear();
  primingLeft = primingOutputs;
}

int Resampler::process(const double* input, int count, double* output) {
  if (count <= 0) return 0;
  if (numStages == 0) {
    std::memmove(output, input, static_cast<size_t>(count) * sizeof(double));
    return count;
  }
  return direction == Direction::kUp ? RunUp(input, count, output) : RunDown(input, count, output);
}

int Resampler::RunUp(const double* input, int count, double* output) {
  int written = 0;
  while (count > 0) {
    const int n = std::min(count, chunk);
    const double* source = input;
    int length = n;
    for (int s = 0; s < numStages; ++s) {
      double* target = s == numStages - 1 ? output + written
                       : (s % 2 == 0 ? scratchA.data() : scratchB.data());
      upStages[static_cast<size_t>(s)]->Process(source, length, target);
      source = target;
      length *= 2;
    }
    written += Drop(output + written, length, factor);
    input += n;
    count -= n;
  }
  return written;
}

int Resampler::RunDown(const double* input, int count, double* output) {
  int written = 0;
  while (count > 0) {
    const int n = std::min(count, chunk);
    const double* source = input;
    int length = n;
    for (int s = 0; s < numStages; ++s) {
      double* target = s == numStages - 1 ? output + written
                       : (s % 2 == 0 ? scratchA.data() : scratchB.data());
      length = downStages[static_cast<size_t>(s)]->Process(source, length, target);
      source = target;
    }
    written += Drop(output + written, length, 1);
    input += n;
    count -= n;
  }
  return written;
}

// Swallows the first outputs while the resampler's own delay fills, `unit` samples at a time.
int Resampler::Drop(double* output, int produced, int unit) {
  if (primingLeft == 0) return produced;
  const int units = std::min(primingLeft, produced / unit);
  primingLeft -= units;
  const int dropped = units * unit;
  std::memmove(output, output + dropped, static_cast<size_t>(produced - dropped) * sizeof(double));
  return produced - dropped;
}

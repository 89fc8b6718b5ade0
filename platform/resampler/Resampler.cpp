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
  for (int s = stages; s >= 1; --s) delay = (delay + HalfBandForStage(s).Delay() - DownPhase(delay, s)) / 2;
  return delay;
}

Resampler::Resampler(Direction direction, int factor, int maxInputLength)
    : mDirection(direction), mNumStages(StagesOf(factor)) {
  (void)maxInputLength; // passes are chunked internally, so no buffer grows with the block
  mFactor = 1 << mNumStages;
  const int upDelay = UpDelay(mNumStages);
  if (mDirection == Direction::kUp) {
    for (int s = 1; s <= mNumStages; ++s) mUpStages.push_back(std::make_unique<HalfBandUpStage>(HalfBandForStage(s)));
    // Whole input samples' worth of the delay is swallowed; the rest stays in the output.
    mPrimingOutputs = upDelay / mFactor;
    mChunk = HalfBandUpStage::kMaxCount;
  } else {
    int delay = upDelay;
    for (int s = mNumStages; s >= 1; --s) {
      const int phase = DownPhase(delay, s);
      mDownStages.push_back(std::make_unique<HalfBandDownStage>(HalfBandForStage(s), phase));
      delay = (delay + HalfBandForStage(s).Delay() - phase) / 2;
    }
    // Its own share of the round trip: what the up-sampler has not already swallowed.
    mPrimingOutputs = delay - (upDelay + mFactor - 1) / mFactor;
    mChunk = std::max(2048, 2 * mFactor);
  }
  // Down-sampling passes each stage's output to the next through scratch buffers.
  const auto scratch = static_cast<size_t>(mChunk / 2);
  if (mDirection == Direction::kDown && mNumStages > 1) {
    mScratchA.assign(scratch, 0.0);
    mScratchB.assign(scratch, 0.0);
  }
  mPrimingLeft = mPrimingOutputs;
}

Resampler::~Resampler() = default;

size_t Resampler::BytesUsed() const {
  size_t bytes = sizeof(*this) + (mScratchA.capacity() + mScratchB.capacity()) * sizeof(double);
  for (const auto& stage : mUpStages) bytes += stage->BytesUsed();
  for (const auto& stage : mDownStages) bytes += stage->BytesUsed();
  return bytes;
}

void Resampler::SetKernelPath(resampler::KernelPath path) {
  for (auto& stage : mUpStages) stage->SetKernelPath(path);
  for (auto& stage : mDownStages) stage->SetKernelPath(path);
}

void Resampler::clear() {
  for (auto& stage : mUpStages) stage->Clear();
  for (auto& stage : mDownStages) stage->Clear();
  mPrimingLeft = mPrimingOutputs;
}

int Resampler::process(const double* input, int count, double* output) {
  if (count <= 0) return 0;
  if (mNumStages == 0) {
    std::memmove(output, input, static_cast<size_t>(count) * sizeof(double));
    return count;
  }
  return mDirection == Direction::kUp ? RunUp(input, count, output) : RunDown(input, count, output);
}

// Each stage writes its output straight into the next stage's stream, in parts that stream holds,
// and the next stage passes each part on before the stage writes another: every stage but the
// last takes up to half a stream at a time, however many stages follow it.
int Resampler::RunUp(const double* input, int count, double* output) {
  int written = 0;
  while (count > 0) {
    const int n = std::min(count, mChunk);
    std::memcpy(mUpStages.front()->InputSpace(n), input, static_cast<size_t>(n) * sizeof(double));
    UpFrom(0, n, output + written);
    written += Drop(output + written, n * mFactor, mFactor);
    input += n;
    count -= n;
  }
  return written;
}

void Resampler::UpFrom(int stage, int count, double* output) {
  HalfBandUpStage& current = *mUpStages[static_cast<size_t>(stage)];
  if (stage == mNumStages - 1) return current.ProcessWritten(count, output);
  HalfBandUpStage& next = *mUpStages[static_cast<size_t>(stage + 1)];
  const int ratio = mFactor >> stage; // outputs per sample of this stage
  // Parts as even as the count allows, in whole cache lines where they can be, so that each part
  // leaves the next write into the stream on a line's start and no short part trails.
  constexpr int kMaxPart = HalfBandUpStage::kMaxCount / 2 / resampler::kSamplesPerLine * resampler::kSamplesPerLine;
  const int parts = (count + kMaxPart - 1) / kMaxPart;
  const int evenPart =
      (count / parts + resampler::kSamplesPerLine - 1) / resampler::kSamplesPerLine * resampler::kSamplesPerLine;
  for (int done = 0; done < count;) {
    const int part = std::min(count - done, evenPart);
    current.ProcessWritten(part, next.InputSpace(2 * part));
    UpFrom(stage + 1, 2 * part, output + done * ratio);
    done += part;
  }
}

int Resampler::RunDown(const double* input, int count, double* output) {
  const bool wholePairs = count % mFactor == 0 && std::none_of(mDownStages.begin(), mDownStages.end(),
                                                               [](const auto& stage) { return stage->HasCarry(); });
  if (wholePairs) return RunDownFused(input, count, output);
  int written = 0;
  while (count > 0) {
    const int n = std::min(count, mChunk);
    const double* source = input;
    int length = n;
    for (int s = 0; s < mNumStages; ++s) {
      double* target = s == mNumStages - 1 ? output + written : (s % 2 == 0 ? mScratchA.data() : mScratchB.data());
      length = mDownStages[static_cast<size_t>(s)]->Process(source, length, target);
      source = target;
    }
    written += Drop(output + written, length, 1);
    input += n;
    count -= n;
  }
  return written;
}

// Whole base-rate samples' worth of input: every stage receives whole pairs, so each writes its
// outputs, split into pairs, straight into the next stage's streams. The pieces are as even as
// the count allows, and at most as long as lets the second stage take all its pairs at once: the
// first stage runs a piece in parts its streams hold.
int Resampler::RunDownFused(const double* input, int count, double* output) {
  constexpr int kMaxPairs = HalfBandDownStage::kMaxPairs;
  const int maxPiece = std::max(1, 4 * kMaxPairs / mFactor) * mFactor;
  const int pieces = (count + maxPiece - 1) / maxPiece;
  const int piece = std::min(maxPiece, (count / pieces + mFactor - 1) / mFactor * mFactor);
  HalfBandDownStage& first = *mDownStages.front();
  int written = 0;
  while (count > 0) {
    const int n = std::min(count, piece);
    int pairs = n / 2;
    if (mNumStages > 1) mDownStages[1]->Reserve(pairs / 2);
    for (int done = 0; done < pairs;) {
      const int part = std::min(pairs - done, kMaxPairs);
      if (mNumStages == 1) {
        first.Reserve(part);
        first.Append(input + 2 * done, part);
        first.Filter(part, output + written + done);
      } else {
        first.FilterPairsInto(input + 2 * done, part, *mDownStages[1]);
      }
      done += part;
    }
    for (size_t s = 1; s < mDownStages.size(); ++s) {
      pairs /= 2;
      if (s + 1 == mDownStages.size()) {
        mDownStages[s]->Filter(pairs, output + written);
      } else {
        mDownStages[s + 1]->Reserve(pairs / 2);
        mDownStages[s]->FilterInto(pairs, *mDownStages[s + 1]);
      }
    }
    written += Drop(output + written, pairs, 1);
    input += n;
    count -= n;
  }
  return written;
}

// Swallows the first outputs while the resampler's own delay fills, `unit` samples at a time.
int Resampler::Drop(double* output, int produced, int unit) {
  if (mPrimingLeft == 0) return produced;
  const int units = std::min(mPrimingLeft, produced / unit);
  mPrimingLeft -= units;
  const int dropped = units * unit;
  std::memmove(output, output + dropped, static_cast<size_t>(produced - dropped) * sizeof(double));
  return produced - dropped;
}

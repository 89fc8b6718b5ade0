// The FFT convolver's spread work: the block that was completed last is transformed, multiplied
// and transformed back a slice per call while the next block arrives, in step with its arrival,
// and finished when it is complete. The arithmetic is ProcessBlock's without pairing. Each input's
// block is taken in and transformed once; then every channel forms its products with the kernels,
// transforms them back and queues its output.
//
// A kernel change (ChangeKernels) takes effect at the start of a block: a block already under
// way finishes with the kernels it began with, on every channel. The first block of the new
// kernels fades: each channel forms its product with the replaced kernels too, and its output
// moves from the replaced kernels' (their product over the overlap kept from the blocks before)
// to the new ones' (theirs over the same overlap) along a smooth step over the block. The second
// output leaves the block with the new kernels' overlap and meets their plain output at the
// block's end: the overlap's last sample is always zero. Where the kernels of channels fed alike
// sum to a delay, both outputs do, so the faded sum does too, at every sample. That block costs
// a second product, inverse transform and output per channel (FadeCost), spread like the rest.

#include <algorithm>

#include "FFTConvolver.h"
#include "LargePages.h"

namespace ferrolith {

namespace {
// Products are formed in slices of this many points.
constexpr int32_t kMultiplySlice = 4096;
} // namespace

int32_t FFTConvolver::SpreadSources() const {
  return mInputPeriod > 0 ? std::min(mInputPeriod, std::max(mProcessChannels, 1)) : std::max(mProcessChannels, 1);
}

void FFTConvolver::LayOutSpread(int32_t channels, int32_t partitions) {
  const int32_t older = std::max(partitions - 1, 0);
  const int32_t sources = SpreadSources();
  const size_t slots = static_cast<size_t>(sources) * static_cast<size_t>(older + 1);
  const size_t values = 2 * slots * static_cast<size_t>(mFftSize);
  ReserveOnLargePages(mSpreadSlots, values);
  mSpreadSlots.resize(values);
  mSpreadSlotFlags.assign(slots, 0);
  int32_t slot = 0;
  for (int32_t c = 0; c < kMaxChannels; ++c) {
    auto& history = mSpreadHistory[static_cast<size_t>(c)];
    history.clear();
    if (c >= std::min(sources, channels)) continue;
    for (int32_t j = 0; j < older; ++j) history.push_back(slot++);
  }
  for (int32_t source = 0; source < sources; ++source) mSpreadCurrent[static_cast<size_t>(source)] = slot++;
  mForwardSteps.Plan(mFftSize, 0);
  mInverseSteps.Plan(mFftSize, 1);
  mProductTerms.reserve(static_cast<size_t>(partitions));
  ResetSpread();
}

// The stream starts from silence: nothing is left to fade from, so a change under way is done.
void FFTConvolver::ResetSpread() {
  std::fill(mSpreadSlotFlags.begin(), mSpreadSlotFlags.end(), 0);
  mQueued = 0;
  mPending = false;
  mDone = 0;
  mChannel = 0;
  mPhase = SpreadPhase::kLoad;
  mStep = 0;
  mPass = 0;
  mBlockKernels = BlockKernels::kCurrent;
  mChange = KernelChange::kNone;
}

// A block's work: per input its load and forward transform, per channel its products, inverse
// transform and output.
int64_t FFTConvolver::SpreadCost() const {
  const int64_t n = mFftSize;
  const int64_t perInput = n + mForwardSteps.TotalCost();
  const int64_t perChannel = 2 * n * Partitions() + mInverseSteps.TotalCost() + n / 2;
  return SpreadSources() * perInput + mProcessChannels * perChannel;
}

// A fading block's second product per channel: its slices, inverse transform and kept output.
int64_t FFTConvolver::FadeCost() const {
  const int64_t n = mFftSize;
  return mProcessChannels * (2 * n * Partitions() + mInverseSteps.TotalCost() + n / 2);
}

int32_t FFTConvolver::SpreadHistorySlot(int32_t c, int32_t back) const {
  const int32_t source = SpreadSourceOf(c);
  const auto& history = mSpreadHistory[static_cast<size_t>(source)];
  const int32_t older = static_cast<int32_t>(history.size());
  return history[static_cast<size_t>((mHistoryPositions[static_cast<size_t>(source)] + back - 1) % older)];
}

void FFTConvolver::AdvanceSpread() {
  if (mProcessChannels <= 0 || mForwardSteps.Size() != mFftSize) return;
  mWorkBuffer.resize(3 * static_cast<size_t>(mFftSize)); // product spectrum, then an output block
  const int32_t h = mFftSize / 2;
  for (;;) {
    if (!mPending) {
      if (mQueued < h) return;
      mQueued -= h;
      StartSpreadBlock();
    }
    // As much of the block's work as the next block has arrived, all of it once that is complete.
    const int64_t target = mQueued >= h ? mBlockCost : mBlockCost * mQueued / h;
    while (mPending && mDone < target) RunSpreadStep();
    if (mPending) return;
  }
}

// A block's work begins; new kernels waiting take over here, fading.
void FFTConvolver::StartSpreadBlock() {
  mPending = true;
  mDone = 0;
  mChannel = 0;
  mPhase = SpreadPhase::kLoad;
  mStep = 0;
  mPass = 0;
  const bool fade = mChange == KernelChange::kWaiting;
  mBlockKernels = fade ? BlockKernels::kFade : BlockKernels::kCurrent;
  if (fade) mChange = KernelChange::kFading;
  mBlockCost = SpreadCost() + (fade ? FadeCost() : 0);
}

void FFTConvolver::RunSpreadStep() {
  const int32_t c = mChannel; // the input while taking in and transforming, then the channel
  const int32_t current = mSpreadCurrent[static_cast<size_t>(SpreadSourceOf(c))];
  const bool inputLive = mSpreadSlotFlags[static_cast<size_t>(current)] != 0;
  switch (mPhase) {
    case SpreadPhase::kLoad:
      LoadSpreadBlock(c);
      mDone += mFftSize;
      mPhase = SpreadPhase::kForward;
      break;
    case SpreadPhase::kForward:
      if (inputLive) mForwardSteps.Run(SpreadSlot(current), mStep);
      mDone += mForwardSteps.Cost(mStep);
      if (++mStep == mForwardSteps.Steps()) {
        mStep = 0;
        mChannel = c + 1 == SpreadSources() ? 0 : c + 1;
        mPhase = mChannel == 0 ? SpreadPhase::kMultiply : SpreadPhase::kLoad;
      }
      break;
    case SpreadPhase::kMultiply: {
      const int32_t first = mStep * kMultiplySlice;
      const int32_t end = std::min(first + kMultiplySlice, mFftSize);
      MultiplySpreadBlock(c, first, end);
      mDone += 2 * static_cast<int64_t>(end - first) * Partitions();
      ++mStep;
      if (end == mFftSize) {
        mPhase = SpreadPhase::kInverse;
        mStep = 0;
      }
      break;
    }
    case SpreadPhase::kInverse:
      if (mProductLive) mInverseSteps.Run(mWorkBuffer.data(), mStep);
      mDone += mInverseSteps.Cost(mStep);
      if (++mStep == mInverseSteps.Steps()) {
        mPhase = SpreadPhase::kFinish;
        mStep = 0;
      }
      break;
    case SpreadPhase::kFinish:
      mDone += mFftSize / 2;
      mPhase = SpreadPhase::kMultiply;
      if (mBlockKernels == BlockKernels::kFade && mPass == 0) {
        KeepReplacedOutput(c);
        mPass = 1; // the same channel's product with the new kernels next
        break;
      }
      FinishSpreadBlock(c);
      mPass = 0;
      if (++mChannel == mProcessChannels) {
        for (int32_t source = 0; source < SpreadSources(); ++source) KeepSpreadSpectrum(source);
        mPending = false;
        if (mBlockKernels == BlockKernels::kFade) mChange = KernelChange::kNone; // the old kernels are free
        mBlockKernels = BlockKernels::kCurrent;
      }
      break;
  }
}

void FFTConvolver::LoadSpreadBlock(int32_t c) {
  const size_t i = static_cast<size_t>(c);
  const size_t h = static_cast<size_t>(mFftSize / 2);
  const int32_t current = mSpreadCurrent[static_cast<size_t>(c)];
  double* block = SpreadSlot(current);
  const bool nonSilent = TakeBlock(block, mInputFIFOs[i].Front(), h);
  mInputFIFOs[i].Consume(h);
  if (nonSilent) std::fill(block + 2 * h, block + 2 * static_cast<size_t>(mFftSize), 0.0);
  mSpreadSlotFlags[static_cast<size_t>(current)] = nonSilent ? 2 : 0;
}

// The product's terms (see mProductTerms), in ProcessBlock's order: the partitions whose kernel
// spectrum is not silent (a stream sized before its kernels arrived has none) and whose input
// spectrum is not.
void FFTConvolver::ChooseProductTerms(int32_t c) {
  mProductTerms.clear();
  const ConvolverKernels& kernels = ProductKernels();
  if (Fits(kernels)) {
    const int32_t partitions = Partitions();
    const auto& impulseFlagList = kernels.flags[static_cast<size_t>(std::min(c, kernels.channels - 1))];
    const bool useImpulseFlags = impulseFlagList.size() == static_cast<size_t>(partitions);
    for (int32_t p = 0; p < partitions; ++p) {
      if (useImpulseFlags && impulseFlagList[static_cast<size_t>(p)] < 2) continue;
      const int32_t slot = p == 0 ? mSpreadCurrent[static_cast<size_t>(SpreadSourceOf(c))] : SpreadHistorySlot(c, p);
      if (mSpreadSlotFlags[static_cast<size_t>(slot)] != 0) mProductTerms.push_back(p);
    }
  }
  mProductLive = !mProductTerms.empty();
}

// Points first .. end - 1 of the sum of the products of the block's and older blocks' spectra
// with the impulse's partitions, term by term in ProcessBlock's order; the terms are chosen at
// the first slice.
void FFTConvolver::MultiplySpreadBlock(int32_t c, int32_t first, int32_t end) {
  if (first == 0) ChooseProductTerms(c);
  const int32_t n = mFftSize;
  const ConvolverKernels& kernels = ProductKernels();
  const int32_t spectrum = std::min(c, kernels.channels - 1);
  double* work = mWorkBuffer.data();
  bool any = false;
  for (const int32_t p : mProductTerms) {
    const int32_t slot = p == 0 ? mSpreadCurrent[static_cast<size_t>(SpreadSourceOf(c))] : SpreadHistorySlot(c, p);
    const double* x = SpreadSlot(slot);
    const double* s = kernels.Spectra(spectrum) + 2 * static_cast<size_t>(p) * static_cast<size_t>(n);
    MultiplySpectra(work, x, s, first, end, any);
    any = true;
  }
}

// A fading block, the replaced kernels' product transformed back: their output (over the
// overlap kept from the blocks before, which the new kernels' product carries on from, so it
// stays) is kept in the work buffer's second output block until the new kernels' is formed.
void FFTConvolver::KeepReplacedOutput(int32_t c) {
  const size_t h = static_cast<size_t>(mFftSize / 2);
  const double* work = mWorkBuffer.data();
  const double* tail = mOverlap[static_cast<size_t>(c)].data();
  double* kept = mWorkBuffer.data() + 2 * static_cast<size_t>(mFftSize) + h;
  for (size_t j = 0; j < h; ++j) kept[j] = (mProductLive ? work[2 * j] : 0.0) + tail[j];
}

// Overlap-adds the channel's output for the block and queues it; in a fading block, after moving
// it from the replaced kernels' output (KeepReplacedOutput) along a smooth step that reaches 1 at
// the block's last sample.
void FFTConvolver::FinishSpreadBlock(int32_t c) {
  const size_t i = static_cast<size_t>(c);
  const size_t h = static_cast<size_t>(mFftSize / 2);
  double* work = mWorkBuffer.data();
  double* out = work + 2 * static_cast<size_t>(mFftSize);
  if (!mProductLive) std::fill(work, out, 0.0); // a product of nothing, as ProcessBlock adds it
  OverlapAdd(out, mOverlap[i].data(), work, h, 0);
  if (mBlockKernels == BlockKernels::kFade) {
    const double* replaced = out + h;
    const double scale = 1.0 / static_cast<double>(h);
    for (size_t j = 0; j < h; ++j) {
      const double u = static_cast<double>(j + 1) * scale;
      out[j] = replaced[j] + u * u * (3.0 - 2.0 * u) * (out[j] - replaced[j]);
    }
  }
  mOutputQueues[i].Append(out, h);
}

// Keeps the block's spectrum as the newest of the input's older ones, its oldest slot taking the
// next block.
void FFTConvolver::KeepSpreadSpectrum(int32_t source) {
  auto& history = mSpreadHistory[static_cast<size_t>(source)];
  const int32_t older = static_cast<int32_t>(history.size());
  if (older == 0) return;
  int32_t& head = mHistoryPositions[static_cast<size_t>(source)];
  head = (head + older - 1) % older;
  std::swap(history[static_cast<size_t>(head)], mSpreadCurrent[static_cast<size_t>(source)]);
}

} // namespace ferrolith

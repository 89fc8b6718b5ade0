/*
 * Convolves up to kMaxChannels streams with multichannel impulse responses by uniformly
 * partitioned overlap-add in the frequency domain. TransformImpulse cuts each impulse channel into
 * partitions of h = fftSize / 2 samples, and packs channel x into the real parts and channel x + 1
 * into the imaginary parts of one transform; SetImpulse, SwapKernels or ChangeKernels install such
 * kernels. Add queues input, and Avail turns each full block of h frames into an output block by
 * multiplying a ring of past input spectra with the partitions. Get and Advance read and drop
 * output, and per-partition flags let silent input and impulse parts be skipped.
 */
#include "FFTConvolver.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "ComplexFFT.h"
#include "LargePages.h"
#include "PreparationStop.h"

namespace ferrolith {

namespace {
// Impulse samples no larger than this in magnitude count as silent when a partition is flagged.
constexpr double kImpulseSilence = 1e-15;

// How the transforms of `impulse` lie in ConvolverKernels::spectra: per channel, partitions of
// half the FFT size, each transformed at the full size (two values a point).
struct SpectraLayout {
  int32_t length = 0; // the longest channel's
  int32_t partitions = 0;
  size_t channelValues = 0;
  size_t values = 0;
};

// Example: size 8 gives h = 4, so a longest channel of 10 samples needs 3 partitions and 2 * 3 * 8
// = 48 values per channel; a size below 2 gives no partitions.
SpectraLayout LayoutOf(const ImpulseView& impulse, int32_t size) {
  SpectraLayout layout;
  for (int32_t x = 0; x < impulse.channelCount; ++x)
    layout.length = std::max(layout.length, impulse.lengths[static_cast<size_t>(x)]);
  const int32_t h = size / 2;
  layout.partitions = h > 0 ? (layout.length + h - 1) / h : 0;
  layout.channelValues = 2 * static_cast<size_t>(layout.partitions) * static_cast<size_t>(size);
  layout.values = layout.channelValues * static_cast<size_t>(impulse.channelCount);
  return layout;
}
} // namespace

// Is 0 at both ends and 1 at the centre, where the cosine is -1; length must exceed 1 or the
// division has a zero divisor.
double SquaredHann(int32_t n, int32_t length) {
  const double h = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * n / (length - 1));
  return h * h;
}

void MakeWindow(double* window, int32_t length) {
  for (int32_t n = 0; n < length; ++n) window[n] = SquaredHann(n, length);
}

double FlushTiny(double x) {
  // Takes the biased IEEE exponent field: 968 is 2^-55, so any magnitude below 2^-54 (denormals
  // included) becomes 0, and so do infinities and NaNs, whose field is 2047.
  const uint64_t exponent = (std::bit_cast<uint64_t>(x) >> 52) & 0x7ff;
  return exponent <= 968 || exponent == 2047 ? 0.0 : x;
}

FFTConvolver::FFTConvolver() { InitFFTTables(); }

// Gives the number of h-sample partitions covering the current impulse length, rounded up, and 0
// while no size is set.
int32_t FFTConvolver::Partitions() const {
  const int32_t h = mFftSize / 2;
  return h > 0 ? (mImpulseLength + h - 1) / h : 0;
}

void FFTConvolver::ReserveTransform(const ImpulseView& impulse, int32_t size, ConvolverKernels& kernels) {
  ReserveOnLargePages(kernels.spectra, LayoutOf(impulse, size).values);
}

void FFTConvolver::TransformImpulse(const ImpulseView& impulse, int32_t size, ConvolverKernels& kernels,
                                    WorkSpread spread) {
  const SpectraLayout layout = LayoutOf(impulse, size);
  const int32_t length = layout.length;
  const int32_t partitions = layout.partitions;
  kernels.channels = impulse.channelCount;
  kernels.impulseLength = length;
  kernels.fftSize = size;
  const int32_t h = size / 2;
  const double scale = 1.0 / size;
  kernels.channelValues = layout.channelValues;
  ReserveOnLargePages(kernels.spectra, layout.values);
  kernels.spectra.resize(layout.values);
  // The channels are independent: at high factors each is a transform of millions of points.
  RunInParallel(
      kernels.channels,
      [&](int32_t x) {
        double* spectra = kernels.spectra.data() + static_cast<size_t>(x) * kernels.channelValues;
        auto& flags = kernels.flags[static_cast<size_t>(x)];
        flags.resize(static_cast<size_t>(partitions));
        const double* own = impulse.data[static_cast<size_t>(x)];
        const int32_t ownLength = impulse.lengths[static_cast<size_t>(x)];
        // Channel x's partner is x + 1, whose samples go in the imaginary parts; the last channel
        // has none, so its imaginary parts stay 0.
        const double* partner = x < kernels.channels - 1 ? impulse.data[static_cast<size_t>(x + 1)] : nullptr;
        const int32_t partnerLength = partner != nullptr ? impulse.lengths[static_cast<size_t>(x + 1)] : 0;
        for (int32_t b = 0; b < partitions; ++b) {
          ThrowIfPreparationAbandoned();
          double* part = spectra + 2 * static_cast<size_t>(b) * static_cast<size_t>(size);
          // Only the first h points hold samples, and the zero-padded rest makes the circular
          // transform act as a linear convolution.
          std::fill(part, part + 2 * static_cast<size_t>(size), 0.0);
          const int32_t first = b * h;
          const int32_t end = std::min(first + h, length);
          double ownPeak = 0.0, partnerPeak = 0.0;
          for (int32_t j = 0; first + j < end; ++j) {
            const int32_t i = first + j;
            const double a = i < ownLength ? own[i] : 0.0;
            const double p = i < partnerLength ? partner[i] : 0.0;
            // The 1/size scale is folded into the kernel here, so ProcessBlock rescales nothing
            // after its inverse transform.
            part[2 * j] = FlushTiny(a * scale);
            part[2 * j + 1] = FlushTiny(p * scale);
            ownPeak = std::max(ownPeak, std::fabs(a));
            partnerPeak = std::max(partnerPeak, std::fabs(p));
          }
          // 2 means channel x's own part is audible, 1 that only the partner's is, and 0 that both
          // are silent; a flag-0 partition stays all zeros untransformed, and ProcessBlock never
          // reads it because its thresholds are 1 or 2.
          const uint8_t flag = ownPeak > kImpulseSilence ? 2 : partnerPeak > kImpulseSilence ? 1 : 0;
          flags[static_cast<size_t>(b)] = flag;
          if (flag != 0) ComplexFFT(part, size, 0);
        }
      },
      SpreadFor(static_cast<size_t>(size), spread));
}

// Returns h, the number of input frames each ProcessBlock consumes.
int32_t FFTConvolver::SetImpulse(const ImpulseView& impulse, int32_t size, WorkSpread spread) {
  TransformImpulse(impulse, size, mKernels, spread);
  mImpulseLength = mKernels.impulseLength;
  mFftSize = size;
  return size / 2;
}

// Besides the Fits check, the kernels' layout must match this stream's fftSize and impulse length,
// with one flag per partition in every channel.
bool FFTConvolver::Complete(const ConvolverKernels& kernels) const {
  if (!Fits(kernels)) return false;
  const int32_t partitions = Partitions();
  if (kernels.channels < 1 ||
      kernels.channelValues != 2 * static_cast<size_t>(partitions) * static_cast<size_t>(mFftSize) ||
      kernels.spectra.size() != kernels.channelValues * static_cast<size_t>(kernels.channels))
    return false;
  for (int32_t x = 0; x < kernels.channels; ++x) {
    if (kernels.flags[static_cast<size_t>(x)].size() != static_cast<size_t>(partitions)) return false;
  }
  return true;
}

bool FFTConvolver::SwapKernels(ConvolverKernels& other) {
  if (!Complete(other)) return false;
  std::swap(mKernels, other);
  return true;
}

bool FFTConvolver::ChangeKernels(ConvolverKernels& incoming) {
  if (mChange != KernelChange::kNone || !Complete(incoming)) return false;
  // The two swaps rotate three sets: mKernels gets incoming, mReplaced gets the kernels that were
  // playing, and incoming receives whatever mReplaced held before.
  std::swap(mReplaced, incoming);
  std::swap(mReplaced, mKernels);
  if (!mSpreadLaidOut) return true; // whole blocks only: the next one is the new kernels' already
  // A block under way finishes with the kernels it began with; the next one fades.
  if (mPending) mBlockKernels = BlockKernels::kReplaced;
  // While a change is under way, a further change or a give-back is refused.
  mChange = KernelChange::kWaiting;
  return true;
}

bool FFTConvolver::GiveBackReplacedKernels(ConvolverKernels& out) {
  if (mChange != KernelChange::kNone) return false;
  std::swap(mReplaced, out);
  return true;
}

// A stream of unchanged geometry keeps its kernels; any other size drops both kernel sets and any
// change in progress, because their layout no longer fits.
void FFTConvolver::SizeStream(int32_t fftSize, int32_t impulseLength) {
  if (fftSize == mFftSize && impulseLength == mImpulseLength) return;
  mKernels = ConvolverKernels();
  mReplaced = ConvolverKernels();
  mChange = KernelChange::kNone;
  mFftSize = fftSize;
  mImpulseLength = impulseLength;
}

void FFTConvolver::Reserve(int32_t maxFrames) {
  // Input holds less than a block (or the pre-roll) before an append; output holds less than
  // the request before a block of fftSize / 2 is added.
  const size_t block = static_cast<size_t>(mFftSize / 2);
  const size_t frames = static_cast<size_t>(std::max(maxFrames, 0));
  // Spread work holds a block more of each: the block being worked on, and a block that the
  // channels worked on first have finished ahead of the others.
  const size_t held = mSpread ? 2 * block : block;
  // Channels that share another's input keep no queue of their own.
  const int32_t queues = mSpread && mInputPeriod > 0 ? mInputPeriod : kMaxChannels;
  for (int32_t c = 0; c < std::min(queues, kMaxChannels); ++c)
    mInputFIFOs[static_cast<size_t>(c)].Reserve(std::max(held, static_cast<size_t>(mImpulseLength)) + frames);
  // Example: fftSize 1024 with spread work gives held = 2 * 512 = 1024, so each output queue gets
  // 1024 + maxFrames frames.
  for (auto& q : mOutputQueues) q.Reserve(held + frames);
  // Reserved at 3 * fftSize, so the resize in Avail to the same size finds the room already there.
  ReserveOnLargePages(mWorkBuffer, 3 * static_cast<size_t>(mFftSize));
  mWorkBuffer.resize(3 * static_cast<size_t>(mFftSize));
}

// Clears queued audio, input history, silence flags and overlap tails but keeps buffer sizes and
// kernels, so the next block starts from silence.
void FFTConvolver::Reset() {
  for (int32_t c = 0; c < kMaxChannels; ++c) {
    mInputFIFOs[static_cast<size_t>(c)].Clear();
    mOutputQueues[static_cast<size_t>(c)].Clear();
    std::fill(mHistoryFlags[static_cast<size_t>(c)].begin(), mHistoryFlags[static_cast<size_t>(c)].end(), 0);
    std::fill(mInputHistory[static_cast<size_t>(c)].begin(), mInputHistory[static_cast<size_t>(c)].end(), 0.0);
    std::fill(mSingleSlot.begin(), mSingleSlot.end(), 0.0);
    std::fill(mOverlap[static_cast<size_t>(c)].begin(), mOverlap[static_cast<size_t>(c)].end(), 0.0);
    mHistoryPositions[static_cast<size_t>(c)] = 0;
  }
  ResetSpread();
}

void FFTConvolver::Add(const double* const* channelData, int32_t frames, int32_t channels) {
  channels = std::clamp(channels, 0, kMaxChannels);
  const int32_t partitions = Partitions();
  // Only a change in channel count rebuilds the history and overlap state, and doing so drops any
  // tail still ringing.
  if (channels != mProcessChannels) {
    mProcessChannels = channels;
    mSpreadLaidOut = mSpread;
    if (mSpread) LayOutSpread(channels, partitions);
    // With a single partition a block's spectrum is used up within its own step, so all channels
    // share one slot instead of keeping a history each.
    if (partitions == 1 && !mSpread) {
      ReserveOnLargePages(mSingleSlot, 2 * static_cast<size_t>(mFftSize));
      mSingleSlot.assign(2 * static_cast<size_t>(mFftSize), 0.0);
    } else {
      mSingleSlot.clear();
    }
    for (int32_t c = 0; c < kMaxChannels; ++c) {
      const size_t i = static_cast<size_t>(c);
      mHistoryPositions[i] = 0;
      mHistoryFlags[i].assign(static_cast<size_t>(partitions), 0);
      if (c < channels) {
        // Each history is a ring of partitions slots of fftSize complex values, indexed by
        // mHistoryPositions.
        if (partitions > 1 && !mSpread)
          mInputHistory[i].assign(2 * static_cast<size_t>(partitions) * static_cast<size_t>(mFftSize), 0.0);
        else mInputHistory[i].clear();
        ReserveOnLargePages(mOverlap[i], static_cast<size_t>(mFftSize / 2));
        mOverlap[i].assign(static_cast<size_t>(mFftSize / 2), 0.0);
      } else {
        mInputHistory[i].clear();
        mOverlap[i].clear();
      }
    }
  }
  if (frames <= 0) return;
  const bool hasImpulse = partitions > 0 && mImpulseLength > 0;
  for (int32_t c = 0; c < channels; ++c) {
    const size_t i = static_cast<size_t>(c);
    // Without an impulse the input goes straight to the output queue, unconvolved and with no
    // block delay.
    if (!hasImpulse) mOutputQueues[i].Append(channelData[c], static_cast<size_t>(frames));
    // A channel that shares another's input spectra needs no queue of its own.
    else if (!mOverlap[i].empty() && !(mSpreadLaidOut && SpreadSourceOf(c) != c))
      mInputFIFOs[i].Append(channelData[c], static_cast<size_t>(frames));
  }
  if (hasImpulse && mSpreadLaidOut && channels > 0) mQueued += frames;
}

int32_t FFTConvolver::Avail(int32_t wanted, bool noPairing) {
  if (Partitions() > 0 && mImpulseLength > 0 && mSpreadLaidOut) {
    AdvanceSpread();
  } else if (Partitions() > 0 && mImpulseLength > 0) {
    mWorkBuffer.resize(3 * static_cast<size_t>(mFftSize)); // product spectrum, then two output blocks
    const size_t h = static_cast<size_t>(mFftSize / 2);
    for (int32_t c = 0; c < mProcessChannels; ++c) {
      const size_t i = static_cast<size_t>(c);
      if (mOverlap[i].empty()) continue;
      // Channels beyond the kernels' channel count reuse the last kernel channel.
      const int32_t spectrum = std::min(c, mKernels.channels - 1);
      // Once a block fails to pair, later blocks of this channel in this call are processed alone.
      bool pairingAllowed = !noPairing;
      // A channel gets blocks only while a full block waits and its output is short of wanted, so
      // it stops below wanted + h frames when it started short.
      while (mInputFIFOs[i].Size() >= h && mOutputQueues[i].Size() < static_cast<size_t>(std::max(wanted, 0)))
        ProcessBlock(c, spectrum, pairingAllowed);
    }
  }
  // Reports the smallest queue, the frames every active channel can supply, or 0 with no channels.
  size_t available = mProcessChannels > 0 ? mOutputQueues[0].Size() : 0;
  for (int32_t c = 1; c < mProcessChannels; ++c)
    available = std::min(available, mOutputQueues[static_cast<size_t>(c)].Size());
  return static_cast<int32_t>(available);
}

void FFTConvolver::ProcessBlock(int32_t c, int32_t spectrum, bool& pairingAllowed) {
  const size_t i = static_cast<size_t>(c);
  const int32_t n = mFftSize;
  const size_t h = static_cast<size_t>(n / 2);
  const int32_t partitions = Partitions();
  auto& flags = mHistoryFlags[i];
  // Without one flag per partition there is no silence record, so no slot is skipped and every
  // block is zero-padded afresh.
  uint8_t* silence = flags.size() == static_cast<size_t>(partitions) ? flags.data() : nullptr;

  // The ring advances before writing, so slot holds the newest block and slot - p the block p
  // steps older, which is matched to impulse partition p below.
  mHistoryPositions[i] = (mHistoryPositions[i] + 1) % partitions;
  const int32_t slot = mHistoryPositions[i];
  double* block = HistorySlot(c, slot);
  const double* taken = mInputFIFOs[i].Front();

  bool pairMode = false;
  // Pairing needs both a next channel and a next kernel channel, whose spectrum sits in the
  // imaginary parts of this channel's kernels.
  if (pairingAllowed && c < mProcessChannels - 1 && spectrum < mKernels.channels - 1) {
    const auto& next = mInputFIFOs[i + 1];
    bool pairs = next.Size() >= h;
    // The next block must match this one sample for sample within kSilence; then one real input
    // times the packed kernel yields this channel's output in the real part and the next channel's
    // in the imaginary part.
    for (size_t j = 0; pairs && j < h; ++j) pairs = std::fabs(next.Front()[j] - taken[j]) <= kSilence;
    pairingAllowed = pairs;
    if (pairs) {
      pairMode = partitions == 1;
      if (!pairMode && silence != nullptr) {
        pairMode = true;
        // An older slot flagged 2 was transformed for this channel alone, when the next channel
        // may have had other input, so pairing needs every earlier slot to be silent or paired.
        for (int32_t back = 1; back < partitions; ++back)
          if (silence[(slot - back + partitions) % partitions] == 2) pairMode = false;
      }
    }
  }

  const bool nonSilent = TakeBlock(block, taken, h);
  mInputFIFOs[i].Consume(h);
  // When silence is recorded, a silent block skips the zero fill, because its slot is flagged 0
  // and never read.
  if (silence == nullptr || nonSilent) std::fill(block + 2 * h, block + 2 * static_cast<size_t>(n), 0.0);
  if (nonSilent) ComplexFFT(block, n, 0);
  const uint8_t blockFlag = nonSilent ? (pairMode ? 1 : 2) : 0;
  if (silence != nullptr) silence[slot] = blockFlag;

  if (pairMode) {
    mInputFIFOs[i + 1].Consume(h);
    mHistoryPositions[i + 1] = (mHistoryPositions[i + 1] + 1) % partitions;
    const int32_t slot2 = mHistoryPositions[i + 1];
    // The partner gets its own copy so its history stays right if pairing stops; with one
    // partition both already use the shared slot.
    if (partitions > 1) std::memcpy(HistorySlot(c + 1, slot2), block, 2 * static_cast<size_t>(n) * sizeof(double));
    // The partner's silence list must describe the block it now holds.
    auto& partnerFlags = mHistoryFlags[i + 1];
    if (partnerFlags.size() == static_cast<size_t>(partitions)) partnerFlags[static_cast<size_t>(slot2)] = blockFlag;
  }
  // Paired blocks use each partition whose own or partner part is audible, while a lone block
  // needs only partitions whose own part is, since only the real part of its result is kept.
  const uint8_t threshold = pairMode ? 1 : 2;

  const auto& impulseFlagList = mKernels.flags[static_cast<size_t>(spectrum)];
  const bool useImpulseFlags = impulseFlagList.size() == static_cast<size_t>(partitions);
  double* work = mWorkBuffer.data();
  bool any = false;
  // A stream sized before its kernels arrived plays silence meanwhile.
  const int32_t kernelPartitions = KernelsLoaded() ? partitions : 0;
  for (int32_t p = 0; p < kernelPartitions; ++p) {
    if (useImpulseFlags && impulseFlagList[static_cast<size_t>(p)] < threshold) continue;
    const int32_t historySlot = (slot - p + partitions) % partitions;
    if (silence != nullptr && silence[historySlot] == 0) continue;
    const double* x = HistorySlot(c, historySlot);
    const double* s = mKernels.Spectra(spectrum) + 2 * static_cast<size_t>(p) * static_cast<size_t>(n);
    // The first partition used writes the product and each later one adds to it, so work needs no
    // clearing beforehand.
    MultiplySpectra(work, x, s, 0, n, any);
    any = true;
  }
  // With no partition used the product is zero, and the overlap-add still outputs the stored tail
  // and then clears it.
  if (any) ComplexFFT(work, n, 1);
  else std::fill(work, work + 2 * static_cast<size_t>(n), 0.0);

  // Overlap-add into the two output blocks kept after the product spectrum.
  double* out = work + 2 * static_cast<size_t>(n);
  OverlapAdd(out, mOverlap[i].data(), work, h, 0);
  mOutputQueues[i].Append(out, h);
  if (pairMode) {
    OverlapAdd(out + h, mOverlap[i + 1].data(), work, h, 1);
    mOutputQueues[i + 1].Append(out + h, h);
  }
}

// Interleaves h samples as complex values with zero imaginary parts, flushing tiny ones, and
// reports whether any exceeds kSilence.
bool FFTConvolver::TakeBlock(double* block, const double* taken, size_t h) {
  bool nonSilent = false;
  for (size_t j = 0; j < h; ++j) {
    const double x = FlushTiny(taken[j]);
    block[2 * j] = x;
    block[2 * j + 1] = 0.0;
    nonSilent = nonSilent || std::fabs(x) > kSilence;
  }
  return nonSilent;
}

void FFTConvolver::MultiplySpectra(double* work, const double* x, const double* s, int32_t first, int32_t end,
                                   bool accumulate) {
  if (!accumulate) {
    for (int32_t k = first; k < end; ++k) {
      work[2 * k] = x[2 * k] * s[2 * k] - x[2 * k + 1] * s[2 * k + 1];
      work[2 * k + 1] = x[2 * k] * s[2 * k + 1] + x[2 * k + 1] * s[2 * k];
    }
  } else {
    for (int32_t k = first; k < end; ++k) {
      work[2 * k] += x[2 * k] * s[2 * k] - x[2 * k + 1] * s[2 * k + 1];
      work[2 * k + 1] += x[2 * k] * s[2 * k + 1] + x[2 * k + 1] * s[2 * k];
    }
  }
}

// Adds the first h points of the inverse transform to the tail kept from the previous block and
// keeps the next h as the new tail; part 0 reads real parts and part 1 imaginary parts.
void FFTConvolver::OverlapAdd(double* out, double* tail, const double* work, size_t h, size_t part) {
  for (size_t j = 0; j < h; ++j) {
    out[j] = work[2 * j + part] + tail[j];
    tail[j] = work[2 * (h + j) + part];
  }
}

// With a single partition every channel shares mSingleSlot; otherwise slot picks fftSize complex
// values in channel c's ring.
double* FFTConvolver::HistorySlot(int32_t c, int32_t slot) {
  if (Partitions() == 1) return mSingleSlot.data();
  return mInputHistory[static_cast<size_t>(c)].data() + 2 * static_cast<size_t>(slot) * static_cast<size_t>(mFftSize);
}

// Inactive channels and empty queues get null pointers.
const std::array<const double*, FFTConvolver::kMaxChannels>& FFTConvolver::Get() {
  for (int32_t c = 0; c < kMaxChannels; ++c) {
    const auto& q = mOutputQueues[static_cast<size_t>(c)];
    mOutputPointers[static_cast<size_t>(c)] = c < mProcessChannels && q.Size() > 0 ? q.Front() : nullptr;
  }
  return mOutputPointers;
}

void FFTConvolver::Advance(int32_t frames) {
  for (int32_t c = 0; c < mProcessChannels; ++c)
    mOutputQueues[static_cast<size_t>(c)].Consume(static_cast<size_t>(std::max(frames, 0)));
}

// Counts reserved capacity rather than current sizes, for every channel slot whether or not it is
// in use.
size_t FFTConvolver::BytesUsed() const {
  size_t bytes = sizeof(*this) + (mWorkBuffer.capacity() + mSingleSlot.capacity() + mKernels.spectra.capacity() +
                                  mReplaced.spectra.capacity() + mSpreadSlots.capacity()) *
                                     sizeof(double);
  bytes += mProductTerms.capacity() * sizeof(int32_t);
  for (int32_t c = 0; c < kMaxChannels; ++c) {
    const size_t i = static_cast<size_t>(c);
    bytes += (mInputHistory[i].capacity() + mOverlap[i].capacity()) * sizeof(double);
    bytes += mKernels.flags[i].capacity() + mReplaced.flags[i].capacity() + mHistoryFlags[i].capacity();
    bytes += mInputFIFOs[i].BytesUsed() + mOutputQueues[i].BytesUsed();
  }
  return bytes;
}

} // namespace ferrolith

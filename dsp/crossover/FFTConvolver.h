#pragma once
// Streaming convolution of up to six channels with up to six impulse responses: uniformly
// partitioned FFT convolution with overlap-add. Input is transformed in blocks of half the FFT
// size; with the owner's zero pre-roll of one impulse length after every reset it delays by
// exactly half the FFT size.
//
// Calling order: SetImpulse; on the first load and whenever the FFT size changed Reset,
// ForgetChannelCount and Add of one impulse length of zeros per channel; then per block
// Add, Avail, Get, Advance. Two neighbouring channels fed with identical input share one pair
// of transforms ("pairing"): the impulse spectrum of channel x carries channel x + 1's impulse in
// its imaginary part. Silent impulse partitions and silent input blocks cost nothing.
//
// Spread work (SpreadWork): each block's transforms and products run a slice per call while the
// next block arrives, and are finished when it is complete, so that no call does a whole block's
// work at once. The stream then delays by half the FFT size more: a pre-roll of at least the FFT
// size lets every block of n added samples yield n output samples. The output is the same bit for
// bit as without spreading, one block later (pairing aside, which spreading does without).
// Channels the owner declares fed alike (channel c as c - inputPeriod) share their input's
// transforms and older spectra.
//
// Kernel changes (ChangeKernels): impulse spectra transformed elsewhere (another thread, into
// ConvolverKernels) take over at the start of one of the convolver's own blocks, never between
// the slices of one block's products, and with spread work that block fades from the old
// kernels' output to the new ones' (FFTConvolverSpread.cpp), so that channels whose kernels sum
// to a delay still do at every sample. The old kernels stay until the fade is done and then go
// back to the caller, so that another thread frees them: no second set is kept.
//
// Not thread-safe. After Reserve (and the pre-roll) it allocates nothing while the FFT size,
// the channel count and the block length stay within what was reserved.

#include <array>
#include <cstdint>
#include <vector>

#include "FFTConvolverQueue.h"
#include "ImpulseBuffer.h"
#include "ParallelWork.h"
#include "SteppedFFT.h"

namespace ferrolith {

// The squared Hann window w[n] = (0.5 - 0.5 cos(2 pi n / (length - 1)))^2, n = 0 .. length - 1.
double SquaredHann(int32_t n, int32_t length);
// Fills window[0 .. length) with SquaredHann (length at least 2).
void MakeWindow(double* window, int32_t length);

// Non-finite values and magnitudes below 2^-54 become 0.
double FlushTiny(double x);

// Transformed impulses: per channel, the spectra of its partitions and whether each is silent
// (0), carries only the next channel's impulse (1) or its own (2). The channels' spectra lie in
// one buffer, channelValues apart: one large allocation, which large pages can back.
struct ConvolverKernels {
  const double* Spectra(int32_t channel) const { return spectra.data() + static_cast<size_t>(channel) * channelValues; }

  std::vector<double> spectra;
  size_t channelValues = 0;
  std::array<std::vector<uint8_t>, ImpulseBuffer::kMaxChannels> flags;
  int32_t channels = 1;
  int32_t fftSize = 0;
  int32_t impulseLength = 0;
};

class FFTConvolver {
public:
  static constexpr int32_t kMaxChannels = 6;

  FFTConvolver();

  // Transforms the impulses (scaled by 1/fftSize) into `kernels`; allocates only when they grow
  // (and, with WorkSpread::kFewCores, starts threads: the channels are transformed in parallel).
  static void TransformImpulse(const ImpulseView& impulse, int32_t fftSize, ConvolverKernels& kernels,
                               WorkSpread spread);
  // The room TransformImpulse will need for impulses of these lengths, made now (resident).
  static void ReserveTransform(const ImpulseView& impulse, int32_t fftSize, ConvolverKernels& kernels);
  // Transforms the impulses (scaled by 1/fftSize) and returns fftSize / 2, the added delay.
  int32_t SetImpulse(const ImpulseView& impulse, int32_t fftSize, WorkSpread spread = WorkSpread::kCallerOnly);
  int32_t SetImpulse(const ImpulseBuffer& impulse, int32_t fftSize) {
    return SetImpulse(ImpulseView::Of(impulse), fftSize);
  }
  // Exchanges the loaded impulses with `other`, transformed for the stream's FFT size and impulse
  // length, at once and without a fade (for a stream that has played nothing since it was
  // sized); false (and nothing exchanged) when they were made for another. Allocates nothing.
  bool SwapKernels(ConvolverKernels& other);
  // Brings in `incoming` (made for the stream's FFT size and impulse length) while the stream
  // plays: they take over at the start of the next block, which with spread work fades from the
  // old kernels to them over its length (without spread work they simply take over there). The
  // old kernels stay here until GiveBackReplacedKernels; `incoming` gets what an earlier change
  // left here, normally nothing. False, and nothing changed, when the kernels were made for
  // another stream or a change is still under way. Allocates nothing.
  bool ChangeKernels(ConvolverKernels& incoming);
  // Once no change is under way, exchanges `out` with the kernels the last change replaced
  // (nothing when none did) and returns true; false while a fade still needs them.
  bool GiveBackReplacedKernels(ConvolverKernels& out);
  // Sizes the stream for impulses of impulseLength samples at fftSize. Impulses of another size
  // are freed: until SetImpulse or SwapKernels brings new ones the output is silent, so that
  // they can be transformed elsewhere meanwhile.
  void SizeStream(int32_t fftSize, int32_t impulseLength);
  // Sizes the queues and the work buffer for blocks of up to maxFrames and writes them once, so
  // that processing neither allocates nor makes pages resident.
  void Reserve(int32_t maxFrames);
  // Spread each block's work over the next block's arrival (see above); with inputPeriod p > 0 the
  // caller promises that channel c (c >= p) is always fed what channel c - p is. Takes effect at
  // the next ForgetChannelCount.
  void SpreadWork(bool spread, int32_t inputPeriod = 0) {
    mSpread = spread;
    mInputPeriod = inputPeriod;
  }
  void Reset();
  void ForgetChannelCount() { mProcessChannels = -1; }
  void Add(const double* const* channelData, int32_t frames, int32_t channels);
  int32_t Avail(int32_t wanted, bool noPairing);
  const std::array<const double*, kMaxChannels>& Get();
  void Advance(int32_t frames);

  int32_t FftSize() const { return mFftSize; }
  int32_t ImpulseLength() const { return mImpulseLength; }
  int32_t ProcessChannels() const { return mProcessChannels; }
  // Silence list of channel c: 0 silent block, 1 transformed for a pair, 2 transformed alone.
  const std::vector<uint8_t>& HistoryFlags(int32_t c) const { return mHistoryFlags[static_cast<size_t>(c)]; }
  size_t BytesUsed() const;

private:
  // Input blocks no louder than this are silent: neither transformed nor multiplied.
  static constexpr double kSilence = 1e-12;

  int32_t Partitions() const;
  // The block's samples as complex values, flushed; false when they are all silent.
  static bool TakeBlock(double* block, const double* taken, size_t h);
  // work (+)= x s over points first .. end - 1.
  static void MultiplySpectra(double* work, const double* x, const double* s, int32_t first, int32_t end,
                              bool accumulate);
  // out = the real (part 0) or imaginary (part 1) values of the first half of work plus tail;
  // tail = those of its second half.
  static void OverlapAdd(double* out, double* tail, const double* work, size_t h, size_t part);
  bool Fits(const ConvolverKernels& kernels) const {
    return kernels.fftSize == mFftSize && kernels.impulseLength == mImpulseLength;
  }
  bool KernelsLoaded() const { return Fits(mKernels); }
  // Whether `kernels` are whole spectra for this stream (Fits, and sized to match).
  bool Complete(const ConvolverKernels& kernels) const;
  void ProcessBlock(int32_t c, int32_t spectrum, bool& pairingAllowed);
  double* HistorySlot(int32_t c, int32_t slot);
  // Spread work (FFTConvolverSpread.cpp).
  void LayOutSpread(int32_t channels, int32_t partitions);
  void ResetSpread();
  void AdvanceSpread();
  void RunSpreadStep();
  void LoadSpreadBlock(int32_t c);
  void StartSpreadBlock();
  void ChooseProductTerms(int32_t c);
  void MultiplySpreadBlock(int32_t c, int32_t first, int32_t end);
  void KeepReplacedOutput(int32_t c);
  void FinishSpreadBlock(int32_t c);
  // The kernels the product being formed uses.
  const ConvolverKernels& ProductKernels() const {
    const bool replaced =
        mBlockKernels == BlockKernels::kReplaced || (mBlockKernels == BlockKernels::kFade && mPass == 0);
    return replaced ? mReplaced : mKernels;
  }
  void KeepSpreadSpectrum(int32_t source);
  int32_t SpreadSources() const;
  // The channel whose input channel c shares (itself when it shares none).
  int32_t SpreadSourceOf(int32_t c) const { return c % SpreadSources(); }
  // A block's work; a fading block's (FadeCost) forms each channel's product twice.
  int64_t SpreadCost() const;
  int64_t FadeCost() const;
  double* SpreadSlot(int32_t slot) {
    return mSpreadSlots.data() + 2 * static_cast<size_t>(slot) * static_cast<size_t>(mFftSize);
  }
  int32_t SpreadHistorySlot(int32_t c, int32_t back) const;

  ConvolverKernels mKernels;
  // The kernels the last change replaced: the old ones while the change is under way, until
  // given back (GiveBackReplacedKernels); otherwise nothing.
  ConvolverKernels mReplaced;
  // Where a change stands: none under way, the new kernels waiting for the next block, or that
  // block fading to them (both sets in use).
  enum class KernelChange : uint8_t { kNone, kWaiting, kFading };
  KernelChange mChange = KernelChange::kNone;
  int32_t mFftSize = 0;
  int32_t mImpulseLength = 0;
  int32_t mProcessChannels = -1;
  std::array<FFTConvolverQueue, kMaxChannels> mOutputQueues;
  std::array<FFTConvolverQueue, kMaxChannels> mInputFIFOs;
  std::array<int32_t, kMaxChannels> mHistoryPositions{};
  std::array<std::vector<double>, kMaxChannels> mInputHistory; // empty with a single partition
  std::vector<double> mSingleSlot;                             // the one slot all channels share then
  std::array<std::vector<uint8_t>, kMaxChannels> mHistoryFlags;
  std::array<std::vector<double>, kMaxChannels> mOverlap;
  std::vector<double> mWorkBuffer;
  std::array<const double*, kMaxChannels> mOutputPointers{};

  // Spread work: every input's older spectra in slots of one pool, the block being worked on in a
  // slot of its own (exchanged with the input's oldest once every channel has its products), and
  // where the work stands.
  enum class SpreadPhase : uint8_t { kLoad, kForward, kMultiply, kInverse, kFinish };
  bool mSpread = false;
  int32_t mInputPeriod = 0;
  bool mSpreadLaidOut = false;
  SteppedFFT mForwardSteps;
  SteppedFFT mInverseSteps;
  std::vector<double> mSpreadSlots;
  std::vector<uint8_t> mSpreadSlotFlags;                         // 0 silent, 2 transformed
  std::array<std::vector<int32_t>, kMaxChannels> mSpreadHistory; // per input: slots, newest at the head
  std::array<int32_t, kMaxChannels> mSpreadCurrent{};            // per input: the block being worked on
  int32_t mQueued = 0;                                           // samples per channel added and not yet in a block
  bool mPending = false;                                         // a block is being worked on
  int64_t mDone = 0;                                             // its work done so far
  int32_t mChannel = 0;                                          // where its work stands
  SpreadPhase mPhase = SpreadPhase::kLoad;
  int32_t mStep = 0;
  // The kernels the block being worked on multiplies by, fixed when it starts (a change comes in
  // only at a block's start): those in force, the replaced ones (a change arrived while it was
  // worked on: it finishes as it began), or both, fading from the replaced to those in force.
  enum class BlockKernels : uint8_t { kCurrent, kReplaced, kFade };
  BlockKernels mBlockKernels = BlockKernels::kCurrent;
  int32_t mPass = 0;      // a fading block's product being formed: 0 the replaced kernels', 1 the new
  int64_t mBlockCost = 0; // the block's work (SpreadCost, plus FadeCost when it fades)
  // The terms of the product being formed, one channel in one block (and each of a fading
  // block's two products): the partitions whose kernel spectrum and input spectrum are both not
  // silent. They are chosen when its first slice is formed, from the kernels the block uses and
  // the input's silence flags (which change only between blocks), and every slice sums those
  // same terms, so that no bin is left from another product or another set of kernels; the
  // product is live when there is any, and only then transformed back. Chosen afresh for every
  // channel of every block.
  std::vector<int32_t> mProductTerms;
  bool mProductLive = false;
};

} // namespace ferrolith

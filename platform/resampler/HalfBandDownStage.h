#pragma once
// One 2x down-sampling stage: each pair of input samples gives one output sample, the folded
// half-band taps on one sample of every pair and the centre tap on the other. Which sample of
// the pair is kept (the phase) decides whether the stage's delay lands on whole output samples;
// the resampler chooses it so that the round trip delay is an integer at the base rate.
//
// Both streams hold their history and the new samples in buffers several chunks long: each call
// appends after the last and the history moves back to the front only when the end is reached,
// each placed so that the new samples start a cache line.

#include <cstddef>
#include <vector>

#include "CacheLineAllocator.h"
#include "HalfBandDesign.h"
#include "HalfBandKernel.h"

namespace resampler {

class HalfBandDownStage {
public:
  // phase 0 keeps the filter output at the first sample of each pair, 1 at the second.
  HalfBandDownStage(const HalfBandFilter& filter, int phase);

  // Consumes count samples (an odd one left over waits for the next call) and returns the number
  // of samples written to output, at most (count + 1) / 2.
  int Process(const double* input, int count, double* output);
  void Clear();
  size_t BytesUsed() const;
  // The kernel build (the widest the processor runs unless set); one the processor lacks is ignored.
  void SetKernelPath(KernelPath path);

  // The same in steps, so that a cascade passes whole pairs from stage to stage without storing
  // and splitting them again in between (only while no odd sample waits: !HasCarry()):
  // Reserve makes room for pairs more pairs (all waiting ones at most kMaxPairs); Append splits
  // them from input, or an earlier stage writes them to FilterInput() and CentreInput(); then
  // Filter writes the outputs of the oldest waiting pairs to output, or FilterInto (pairs even)
  // straight into the next stage's streams, where room for them must have been reserved.
  // Pairs per pass: the two streams, with a line's room each to place their histories, hold less
  // than the one stream of an up-sampling stage.
  static constexpr int kMaxPairs = 752;
  bool HasCarry() const { return mHasCarry; }
  void Reserve(int pairs);
  void Append(const double* input, int pairs);
  double* FilterInput() { return FilterStart() + mWaiting + mHistory; }
  double* CentreInput() { return CentreStart() + mWaiting + mFilter.halfLength; }
  void Filter(int pairs, double* output);
  void FilterInto(int pairs, HalfBandDownStage& next);
  // Reserve, Append and FilterInto of pairs (even, at most kMaxPairs) taken from input in one step;
  // with a few taps and no pairs waiting, the kernel reads most of them straight from input, and
  // only the first and the last pass through this stage's streams.
  void FilterPairsInto(const double* input, int pairs, HalfBandDownStage& next);

private:
  static constexpr int kStreamPairs = kMaxPairs + kSamplesPerLine;
  void ProcessPairs(const double* input, int pairs, double* output);
  // Where the histories of the next call begin.
  double* FilterStart() { return mFilterStream.data() + mFilterLead + mStart; }
  double* CentreStart() { return mCentreStream.data() + mCentreLead + mStart; }

  const HalfBandFilter& mFilter;
  int mPhase;
  int mHistory;
  int mFilterLead; // samples before each stream's history after a move
  int mCentreLead;
  int mStart = 0;   // where the histories of the next call begin, after the leads
  int mWaiting = 0; // pairs written after them and not yet filtered
  std::vector<double, CacheLineAllocator<double>> mFilterStream; // history of 2T - 1, then the filtered samples
  std::vector<double, CacheLineAllocator<double>> mCentreStream; // history of T, then the other samples
  bool mHasCarry = false;
  double mCarry = 0.0;
  KernelPath mPath = BestKernelPath();
};

} // namespace resampler

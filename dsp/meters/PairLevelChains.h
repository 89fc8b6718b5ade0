#pragma once
// The level envelopes of a stereo pair's magnitudes (the larger magnitude's, the left's and the
// right's) that follow without hold, stepped one sample at a time inside a loop that does other
// work. Each envelope is a chain of steps that waits on its own last level, and alone it leaves
// most of the processor idle: stepped beside the score meters' work over the same samples, the
// chains take little more than their own time. The same results as PeakEnvelope::Process.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "PeakEnvelope.h"
#include "PeakEnvelopeLanes.h"
#include "PeakEnvelopeShortcuts.h"
#include "VectorPath.h"

namespace ferrolith {

struct PairLevelChains {
  static constexpr int kChains = 3;

  // Set by the owner: the envelopes of the larger magnitude, |left| and |right|, each one that
  // FollowsWithoutHold accepts (it stays so through any steps), null where none is stepped here.
  std::array<PeakEnvelope*, kChains> envelopes{};

  bool Any() const { return envelopes[0] != nullptr || envelopes[1] != nullptr || envelopes[2] != nullptr; }

  // Takes the levels before a run of left and right samples (the magnitudes' sources), floored as
  // the first step floors them.
  void Begin(const double* leftSamples, const double* rightSamples, int32_t count) {
    mLeft = leftSamples;
    mRight = rightSamples;
    mSteps = count - 1;
    for (std::size_t c = 0; c < kChains; ++c) {
      const double value = envelopes[c] != nullptr ? envelopes[c]->value : 0.0;
      mLevel[c] = value < 1e-8 ? 0.0 : value;
      mRelease[c] = envelopes[c] != nullptr ? envelopes[c]->release : 0.0;
    }
  }

  // Sample i of the run, but for its last (Finish takes that one): StepWithoutHold without the
  // floor, which no level reaches after the first step where no magnitude of the run is below
  // it (each step is at least its value); Finish checks that. Chains without an envelope step
  // too (on silence), which costs less than asking. The choice between rise and fall is left to
  // a branch: rises come in stretches the processor foresees, and a selection would lengthen
  // each step of the chain.
  [[gnu::always_inline]] void Step(int32_t i) {
    if (i >= mSteps) return;
    const double l = std::fabs(mLeft[i]);
    const double r = std::fabs(mRight[i]);
    const std::array<double, kChains> v{std::max(l, r), l, r};
    for (std::size_t c = 0; c < kChains; ++c) {
      const double fallen = (mLevel[c] - v[c]) * mRelease[c] + v[c];
      mLevel[c] = v[c] > mLevel[c] ? v[c] : fallen;
    }
  }

  // For a caller that takes Step's steps its own way, on the magnitudes it has at hand: how many
  // of the run's samples the chains take (all but the last), and the levels (larger magnitude,
  // left, right) it steps with the releases. Each step may be taken as the larger of the
  // magnitude and its fall (StepWithoutHold's form for vectors), the same number as Step's.
  int32_t Steps() const { return mSteps; }
  std::array<double, kChains>& Levels() { return mLevel; }
  const std::array<double, kChains>& Releases() const { return mRelease; }

  void StepAlone() {
    PairLevelChains chains = *this;
    for (int32_t i = 0; i < mSteps; ++i) chains.Step(i);
    *this = chains;
  }

  // Forgets the runs Finish summarized: the owner's held peaks of the same magnitudes take the
  // runs' largest values from Magnitudes rather than looking for them again.
  void ClearMagnitudes() { mMagnitudes = PairMagnitudes{0.0, 0.0, std::numeric_limits<double>::infinity(), true}; }
  // The magnitudes of every run Finish took since ClearMagnitudes.
  const PairMagnitudes& Magnitudes() const { return mMagnitudes; }

  // Hands the envelopes back after count steps. Where a magnitude of the run is below the floor
  // or not finite, the chains' steps are dropped and the envelopes step the run's magnitudes in
  // lanes (PeakEnvelopeLanes), which floor every level and take such values as 0.
  void Finish(VectorPath path, int32_t count) {
    if (count <= 0) return;
    const PairMagnitudes summary = SummarizePairMagnitudes(path, mLeft, mRight, count);
    mMagnitudes.largestLeft = std::max(mMagnitudes.largestLeft, summary.largestLeft);
    mMagnitudes.largestRight = std::max(mMagnitudes.largestRight, summary.largestRight);
    mMagnitudes.smallest = std::min(mMagnitudes.smallest, summary.smallest);
    mMagnitudes.finite = mMagnitudes.finite && summary.finite;
    if (!(summary.finite && summary.smallest >= 1e-8)) {
      StepInLanes(path, count);
      return;
    }
    const double l = std::fabs(mLeft[count - 1]);
    const double r = std::fabs(mRight[count - 1]);
    const std::array<double, kChains> last{std::max(l, r), l, r};
    const std::array<double, kChains> largest{std::max(summary.largestLeft, summary.largestRight), summary.largestLeft,
                                              summary.largestRight};
    for (std::size_t c = 0; c < kChains; ++c) {
      if (envelopes[c] == nullptr) continue;
      const double before = mLevel[c];
      const double after = StepWithoutHold(before, last[c], mRelease[c]);
      FinishWithoutHold(*envelopes[c], before, after, last[c], largest[c]);
    }
  }

private:
  // Every envelope from its level before the run.
  void StepInLanes(VectorPath path, int32_t count) {
    std::array<std::array<double, kMaxRun>, kChains> magnitudes;
    for (int32_t start = 0; start < count; start += kMaxRun) {
      const int32_t n = std::min(kMaxRun, count - start);
      for (int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double l = std::fabs(mLeft[start + i]);
        const double r = std::fabs(mRight[start + i]);
        magnitudes[0][k] = std::max(l, r);
        magnitudes[1][k] = l;
        magnitudes[2][k] = r;
      }
      for (std::size_t c = 0; c < kChains; ++c) {
        if (envelopes[c] == nullptr) continue;
        const double* values = magnitudes[c].data();
        ProcessPeakEnvelopeLanes(path, &envelopes[c], &values, 1, n);
      }
    }
  }

  static constexpr int32_t kMaxRun = 64;
  const double* mLeft = nullptr;
  const double* mRight = nullptr;
  int32_t mSteps = 0;
  std::array<double, kChains> mLevel{}, mRelease{};
  PairMagnitudes mMagnitudes;
};

} // namespace ferrolith

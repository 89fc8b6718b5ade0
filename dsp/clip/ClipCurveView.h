#pragma once
// The clip-response display's view of the stages' curves. The audio thread publishes each
// stage's curve settings; the main thread evaluates them on clip units of its own, so the
// drawing never touches audio-thread state. Each evaluation outside a sweep, and each sweep as a
// whole, starts from a cleared unit set up from one settings snapshot, so the curve does not
// depend on what was evaluated before and a sweep never mixes two settings published while it
// ran.
//
// Threads: main thread only (Prepare included); it reads the stages' exchanges lock-free.

#include <array>

#include "ClipSettingsExchange.h"
#include "ClipUnit.h"

namespace ferrolith {

class ClipCurveView {
public:
  static constexpr int kNumStages = 4;
  // How the display calls: a point, the start of a sweep over the axis, its end.
  enum CallKind { kPoint = 0, kSweepBegin = 1, kSweepEnd = 2 };

  void Attach(const std::array<const ClipSettingsExchange*, kNumStages>& exchanges) { mExchanges = exchanges; }
  void Prepare(double rate);

  // The active stage's curve at amplitude x: stage 0 in single band, stages 1-3 for active band
  // 0-2 in multiband; any other band returns x.
  float EvaluateActiveClipCurve(float x, int enableMultiBand, int activeBand);
  // The display's curve function: kSweepBegin takes the snapshots and clears the units, the
  // points up to kSweepEnd continue from there; both return 0.
  float EvaluateForDisplay(float x, int callKind, int enableMultiBand, int activeBand);
  // The curve of one stage.
  double Evaluate(int stage, double x);

private:
  void PrepareUnit(int stage);

  std::array<const ClipSettingsExchange*, kNumStages> mExchanges{};
  std::array<ClipUnit, kNumStages> mUnits{};
  std::array<ClipUnitSettings, kNumStages> mSnapshots{};
  std::array<bool, kNumStages> mHasSnapshot{};
  double mRate = 48000.0;
  bool mInSweep = false;
};

} // namespace ferrolith

#pragma once
// The clip-response display's view of the stages' curves. The audio thread publishes each
// stage's curve settings; the main thread evaluates them on clip units of its own, so the
// drawing never touches audio-thread state and the curve does not depend on the audio that
// passed through the stage.
//
// Threads: main thread only (Prepare included); it reads the stages' exchanges lock-free.

#include <array>

#include "ClipSettingsExchange.h"
#include "ClipUnit.h"

class ClipCurveView {
public:
  static constexpr int kNumStages = 4;

  void Attach(const std::array<const ClipSettingsExchange*, kNumStages>& exchanges) {
    mExchanges = exchanges;
  }
  void Prepare(double rate);

  // The active stage's curve at amplitude x: stage 0 in single band, stages 1-3 for active band
  // 0-2 in multiband; any other band returns x.
  float EvaluateActiveClipCurve(float x, int enableMultiBand, int activeBand);
  // The curve of one stage.
  double Evaluate(int stage, double x);

private:
  std::array<const ClipSettingsExchange*, kNumStages> mExchanges{};
  std::array<ClipUnit, kNumStages> mUnits{};
};

/*
 * Evaluates each stage's published curve settings on the view's own clip units, for the display.
 * PrepareUnit reads a stage's exchange and keeps the new snapshot, or the older one when the read
 * fails, then resets the unit and sets it up from that snapshot. Evaluate prepares the stage anew
 * for every point outside a sweep. A sweep prepares all stages once at kSweepBegin and reuses them
 * until kSweepEnd, so each point of the sweep sees the same settings.
 */
#include "ClipCurveView.h"

namespace ferrolith {

void ClipCurveView::Prepare(double rate) {
  mRate = rate;
  for (ClipUnit& unit : mUnits) unit.SetMetered(false);
  for (int stage = 0; stage < kNumStages; ++stage) PrepareUnit(stage);
}

void ClipCurveView::PrepareUnit(int stage) {
  const auto s = static_cast<std::size_t>(stage);
  ClipUnitSettings settings;
  // A reader that overlaps a write keeps the last good snapshot.
  if (mExchanges[s] && mExchanges[s]->Read(settings)) {
    mSnapshots[s] = settings;
    mHasSnapshot[s] = true;
  }
  DriftGenerator drift(0);
  mUnits[s].Reset(mRate, drift);
  // Until a first snapshot arrives, the unit is only reset, not set up.
  if (mHasSnapshot[s]) mUnits[s].Setup(mSnapshots[s], false);
}

double ClipCurveView::Evaluate(int stage, double x) {
  if (stage < 0 || stage >= kNumStages) return x;
  // Inside a sweep the unit keeps the state from earlier points of the same sweep, since it was
  // prepared once at kSweepBegin.
  if (!mInSweep) PrepareUnit(stage);
  return mUnits[static_cast<std::size_t>(stage)].ClipSample(x);
}

static float EvaluateStage(ClipCurveView& view, int stage, float x) {
  return static_cast<float>(view.Evaluate(stage, static_cast<double>(x)));
}

float ClipCurveView::EvaluateActiveClipCurve(float x, int enableMultiBand, int activeBand) {
  if (enableMultiBand == 0) return EvaluateStage(*this, 0, x);
  if (activeBand < 0 || activeBand > 2) return x;
  return EvaluateStage(*this, activeBand + 1, x);
}

float ClipCurveView::EvaluateForDisplay(float x, int callKind, int enableMultiBand, int activeBand) {
  switch (callKind) {
    case kSweepBegin:
      for (int stage = 0; stage < kNumStages; ++stage) PrepareUnit(stage);
      mInSweep = true;
      return 0.f;
    case kSweepEnd: mInSweep = false; return 0.f;
    default: return EvaluateActiveClipCurve(x, enableMultiBand, activeBand);
  }
}

} // namespace ferrolith

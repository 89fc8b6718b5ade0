#include "ClipCurveView.h"

void ClipCurveView::Prepare(double rate) {
  rate_ = rate;
  for (ClipUnit& unit : units_) unit.SetMetered(false);
  for (int stage = 0; stage < kNumStages; ++stage) PrepareUnit(stage);
}

void ClipCurveView::PrepareUnit(int stage) {
  const auto s = static_cast<std::size_t>(stage);
  ClipUnitSettings settings;
  // A reader that overlaps a write keeps the last good snapshot.
  if (exchanges_[s] && exchanges_[s]->Read(settings)) {
    snapshots_[s] = settings;
    hasSnapshot_[s] = true;
  }
  DriftGenerator drift(0);
  units_[s].Reset(rate_, drift);
  if (hasSnapshot_[s]) units_[s].Setup(snapshots_[s], false);
}

double ClipCurveView::Evaluate(int stage, double x) {
  if (stage < 0 || stage >= kNumStages) return x;
  if (!inSweep_) PrepareUnit(stage);
  return units_[static_cast<std::size_t>(stage)].ClipSample(x);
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
      inSweep_ = true;
      return 0.f;
    case kSweepEnd:
      inSweep_ = false;
      return 0.f;
    default:
      return EvaluateActiveClipCurve(x, enableMultiBand, activeBand);
  }
}

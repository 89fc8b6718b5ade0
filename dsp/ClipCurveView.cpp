/*
 * Evaluates each stage's clip curve on the view's own clip units. Before shaping, it applies
 * whatever settings that stage's exchange yields when Read succeeds.
 */
#include "ClipCurveView.h"

void ClipCurveView::Prepare(double rate) {
  // A local generator supplies the drift counters that Reset needs, and it is discarded
  // afterwards.
  DriftGenerator unused(0);
  for (ClipUnit& unit : mUnits) {
    unit.SetMetered(false);
    unit.Reset(rate, unused);
  }
}

double ClipCurveView::Evaluate(int stage, double x) {
  if (stage < 0 || stage >= kNumStages) return x;
  ClipUnit& unit = mUnits[static_cast<std::size_t>(stage)];
  const ClipSettingsExchange* exchange = mExchanges[static_cast<std::size_t>(stage)];
  ClipUnitSettings settings;
  if (exchange && exchange->Read(settings)) unit.Setup(settings, false);
  return unit.ClipSample(x);
}

static float EvaluateStage(ClipCurveView& view, int stage, float x) {
  return static_cast<float>(view.Evaluate(stage, static_cast<double>(x)));
}

float ClipCurveView::EvaluateActiveClipCurve(float x, int enableMultiBand, int activeBand) {
  if (enableMultiBand == 0) return EvaluateStage(*this, 0, x);
  // In multiband, band 2 maps to stage 3, and a band outside 0-2 passes x through unchanged.
  if (activeBand < 0 || activeBand > 2) return x;
  return EvaluateStage(*this, activeBand + 1, x);
}

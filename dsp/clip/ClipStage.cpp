/*
 * Runs one clip stage, either per sample (Process) or over a run of a steady block (ProcessRun).
 * SetTargets, called at block start, points the parameter ramps at the settings and decides
 * whether the units must be reconfigured every sample or only once. UpdateUnits feeds the ramped
 * values into both clip units. It also publishes the curve-only settings to the display exchange
 * whenever they change. The gains come from the ramps while they move and from the cached decibel
 * targets otherwise. ProcessRun passes encoding and mixing to the vector routines of ClipStageRuns
 * and the clipping to ClipUnit::ClipBlockPair.
 */
#include "ClipStage.h"

#include <algorithm>
#include <cmath>

#include "ClipStageRuns.h"
#include "DspMath.h"

namespace ferrolith {

namespace {

// The order of this list must match the Smoothed enum, since entry i of the result feeds
// mSmoothers[i].
std::array<double, ClipStage::kNumSmoothed> TargetsOf(const ClipStageSettings& s) {
  return {s.inputVolume_dB, s.outputVolume_dB, s.ceilingP_dBFS,   s.toneP_pct,    s.advancedPA_pct, s.advancedPB_pct,
          s.advancedPC_pct, s.advancedPD_pct,  s.ceilingN_dBFS,   s.toneN_pct,    s.advancedNA_pct, s.advancedNB_pct,
          s.advancedNC_pct, s.advancedND_pct,  s.satFeedback_pct, s.satDrive_pct, s.mix_pct};
}

} // namespace

void ClipStage::Reset(double rate, int32_t rampLength, const ClipStageSettings& settings, DriftGenerator& drift) {
  mLeft.Reset(rate, drift);
  mRight.Reset(rate, drift);
  const auto values = TargetsOf(settings);
  for (std::size_t i = 0; i < mSmoothers.size(); ++i) mSmoothers[i].Reset(values[i], rampLength);
  // Clearing the flag makes the next UpdateUnits publish the display settings even when they equal
  // the last ones published.
  mDisplayPublished = false;
}

void ClipStage::SetTargets(const ClipStageSettings& settings) {
  const auto values = TargetsOf(settings);
  for (std::size_t i = 0; i < mSmoothers.size(); ++i) mSmoothers[i].SetTarget(values[i]);
  mUnitsRamping = false;
  // Only the ramps from kCeilingP through kSatDrive shape the units. The gain and mix ramps are
  // applied outside the units, so they never force a reconfiguration.
  for (int i = kCeilingP; i <= kSatDrive; ++i)
    mUnitsRamping = mUnitsRamping || mSmoothers[static_cast<std::size_t>(i)].Changed();
  // Cleared every block, so UpdateUnits configures the units at least once, at the block's first
  // sample, even when no ramp moves.
  mUnitsConfigured = false;
  mSteady = true;
  for (const ParamSmoother& smoother : mSmoothers) mSteady = mSteady && !smoother.Changed();
  // The decibel targets hold the amplitude that GainOf returns once a gain ramp no longer changes.
  mInputGainTarget.Follow(mSmoothers[kInputVolume].Target());
  mOutputGainTarget.Follow(mSmoothers[kOutputVolume].Target());
}

double ClipStage::GainOf(Smoothed which, const dspmath::DecibelGain& target) {
  ParamSmoother& s = mSmoothers[which];
  // While the ramp does not change, the target's cached amplitude is used instead of stepping the
  // ramp and converting its value.
  if (!s.Changed()) return target.Amp();
  return dspmath::DbToAmp(s.Next());
}

void ClipStage::UpdateUnits(const ClipStageSettings& raw, const Context& context) {
  // With the units configured and no shaping ramp moving, the call returns at once. While a ramp
  // moves, both units are set up anew on every sample.
  if (mUnitsConfigured && !mUnitsRamping) return;
  mUnitsConfigured = true;
  ClipUnitSettings u;
  u.curveType = raw.mode;
  // dualMode 0 is single mode; there the else branch copies the positive side's ceiling, tone and
  // advanced values to the negative side.
  u.singleMode = raw.dualMode == 0;
  u.ceilingP_dB = Next(kCeilingP);
  u.toneP_pct = Next(kToneP);
  for (int i = 0; i < 4; ++i) {
    u.advanced_pct[static_cast<std::size_t>(i)] = Next(static_cast<Smoothed>(kAdvancedPA + i));
  }
  if (raw.dualMode == 1) {
    u.ceilingN_dB = Next(kCeilingN);
    u.toneN_pct = Next(kToneN);
    for (int i = 0; i < 4; ++i) {
      u.advanced_pct[static_cast<std::size_t>(4 + i)] = Next(static_cast<Smoothed>(kAdvancedNA + i));
    }
    // The negative ramps were stepped above even when a link overrides their values, so they keep
    // pace with the other ramps.
    if (raw.linkCeilPN == 1) u.ceilingN_dB = u.ceilingP_dB;
    if (raw.linkTonePN == 1) {
      u.toneN_pct = u.toneP_pct;
      for (std::size_t i = 0; i < 4; ++i) u.advanced_pct[4 + i] = u.advanced_pct[i];
    }
    u.positiveOn = raw.tonePowerP == 1;
    // With the tones linked, the negative side's power follows the positive side's as well.
    u.negativeOn = raw.linkTonePN == 1 ? u.positiveOn : raw.tonePowerN == 1;
  } else {
    u.ceilingN_dB = u.ceilingP_dB;
    u.toneN_pct = u.toneP_pct;
    for (std::size_t i = 0; i < 4; ++i) u.advanced_pct[4 + i] = u.advanced_pct[i];
    u.positiveOn = raw.tonePowerP == 1;
    u.negativeOn = raw.tonePowerN == 1;
  }
  // Drive and feedback reach only the audio units; the display copy below zeroes them.
  u.drive_pct = Next(kSatDrive);
  u.feedback_pct = Next(kSatFeedback);
  u.saturationOn = raw.satPower != 0;
  u.saturationType = context.saturationType;
  mLeft.Setup(u, context.smartSilence);
  mRight.Setup(u, context.smartSilence);

  // The display shows the pure curve: no saturation, no smart silence.
  u.feedback_pct = 0.0;
  u.drive_pct = 0.0;
  u.saturationOn = false;
  u.saturationType = 0;
  // The exchange is written only on a change, or on the first call after Reset, so a steady curve
  // is not republished every sample.
  if (!mDisplayPublished || !(u == mDisplaySettings)) {
    mDisplaySettings = u;
    mDisplayPublished = true;
    mDisplayExchange.Publish(u);
  }
}

// The raw gains (delta path, unity condition) follow the settings at once.
void ClipStage::FollowRawGains(const ClipStageSettings& raw) {
  mRawInputGain.Follow(raw.inputVolume_dB);
  mRawOutputGain.Follow(raw.outputVolume_dB);
}

void ClipStage::Process(double& left, double& right, StageTap& tap, double d, const ClipStageSettings& raw,
                        const Context& context) {
  UpdateUnits(raw, context);

  FollowRawGains(raw);
  const double gIn = GainOf(kInputVolume, mInputGainTarget);
  const double gOut = GainOf(kOutputVolume, mOutputGainTarget);

  // Example: L = 0.8 and R = 0.2 give mid 0.5 and side 0.3. In the single-channel modes, both
  // units see the same signal.
  const double L = left;
  const double R = right;
  const double mid = 0.5 * (L + R);
  const double side = 0.5 * (L - R);
  double qL;
  double qR;
  switch (raw.processingMode) {
    case kModeLeft: qL = qR = L; break;
    case kModeRight: qL = qR = R; break;
    case kModeMid: qL = qR = mid; break;
    case kModeSide: qL = qR = side; break;
    default:
      qL = L;
      qR = R;
      break;
  }

  double pL = qL * gIn;
  double pR = qR * gIn;
  tap.gained = {pL, pR};
  tap.maxGained = std::max(std::fabs(pL), std::fabs(pR));

  pL = mLeft.ClipSample(pL);
  pR = mRight.ClipSample(pR);

  // The mix ramp is stepped every sample. The dry part is q before the input gain: at 75% mix, w =
  // 0.75, and the result is 0.25*q + 0.75*clipped.
  const double w = Next(kMix) / 100.0;
  pL = qL * (1.0 - w) + pL * w;
  pR = qR * (1.0 - w) + pR * w;
  tap.mixed = {pL, pR};

  // Unity gain divides by the ramped input gain only when the raw setting is a boost. For example,
  // +6 dB divides the mixed signal by about 1.995.
  if (raw.inputVolume_dB > 0.0 && raw.unityGainMode >= 1) {
    pL /= gIn;
    pR /= gIn;
  }
  pL *= gOut;
  pR *= gOut;
  tap.out = {pL, pR};

  // Mid mode rebuilds L and R from the processed mid and the untouched side. Side mode uses the
  // untouched mid and the processed side. Left and right modes pass the other channel through
  // unchanged.
  switch (raw.processingMode) {
    case kModeLeft:
      left = pL;
      right = R;
      break;
    case kModeRight:
      left = L;
      right = pR;
      break;
    case kModeMid:
      left = pL + side;
      right = pL - side;
      break;
    case kModeSide:
      left = mid + pR;
      right = mid - pR;
      break;
    default:
      left = pL;
      right = pR;
      break;
  }

  // The delta clips are stateless hard clips, so leaving them idle while nobody listens
  // changes nothing.
  if (d < 100.0) {
    // j blends the mixed signal with the raw-gained dry signal minus the mixed one. At d = 0 only
    // qL*gain - mL remains, the part the processing changed. The raw gains make the delta follow
    // the settings at once.
    const double j = d / 100.0;
    const double mL = tap.mixed[0];
    const double mR = tap.mixed[1];
    const double xL = j * mL + (1.0 - j) * (qL * mRawInputGain.Amp() - mL);
    const double xR = j * mR + (1.0 - j) * (qR * mRawInputGain.Amp() - mR);
    tap.delta = {context.deltaLeft->ClipSample(xL * mRawOutputGain.Amp()),
                 context.deltaRight->ClipSample(xR * mRawOutputGain.Amp())};
  }
}

void ClipStage::ProcessRun(const double* inL, const double* inR, double* decodedL, double* decodedR, int32_t count,
                           Run& run, const ClipStageSettings& raw, const Context& context) {
  // Gains and mix are taken once for the whole run; ProcessRun serves only steady blocks, where
  // the ramps do not move.
  UpdateUnits(raw, context);
  FollowRawGains(raw);
  const double gIn = GainOf(kInputVolume, mInputGainTarget);
  const double gOut = GainOf(kOutputVolume, mOutputGainTarget);
  const double w = Next(kMix) / 100.0;
  const bool unity = raw.inputVolume_dB > 0.0 && raw.unityGainMode >= 1;

  const VectorPath path = BestVectorPath();
  // The channels the units see are kept in the mixed arrays until the mix (in stereo they are the
  // input's, which the mix reads).
  EncodeStageRun(path, raw.processingMode, inL, inR, run.mixedL.data(), run.mixedR.data(), run.gainedL.data(),
                 run.gainedR.data(), gIn, count);
  // The magnitudes are cleared before ClipBlockPair steps the chains, so the summary read
  // afterwards covers only this run.
  if (context.levelChains != nullptr) context.levelChains->ClearMagnitudes();
  const StageRunMix mix{w, unity, gIn, gOut};
  // Where the stage's output is the units' own, they write it where it goes: no copies.
  const bool unitsHeard = MixGivesUnitsOutput(raw.processingMode, mix);
  run.unitsOutputL = unitsHeard ? decodedL : nullptr;
  run.unitsOutputR = unitsHeard ? decodedR : nullptr;
  ClipUnit::ClipBlockPair(mLeft, run.gainedL.data(), unitsHeard ? decodedL : run.outL.data(), mRight,
                          run.gainedR.data(), unitsHeard ? decodedR : run.outR.data(), count, context.levelChains);
  run.levelsFollowed = context.levelChains != nullptr;
  if (run.levelsFollowed) run.levelMagnitudes = context.levelChains->Magnitudes();
  if (!unitsHeard)
    MixAndDecodeStageRun(path, raw.processingMode, inL, inR, run.mixedL.data(), run.mixedR.data(), run.outL.data(),
                         run.outR.data(), decodedL, decodedR, mix, count);
}

} // namespace ferrolith

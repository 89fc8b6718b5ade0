// Random automation of every automatable parameter, many changes per block, over a music-like
// signal near full scale, in the single-band chain at 1x and 8x and in the three-band chain:
// the output stays finite and within the peak that the gains, drives and ceilings in force
// allow (StagePeak, ChainPeak and DcFilterBound below state that bound). Before the tube's ratio
// was limited, each of the three runs went far beyond it.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <string>

#include "HostApplication.h"
#include "HostedPlugin.h"
#include "ParameterChangeList.h"
#include "SaturationModel.h"
#include "SoundFixture.h"

using namespace ferrolith;

namespace soundtest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr int kAutomationBlock = 256;
constexpr int kBlocks = 1200; // 6.4 s
constexpr int kChangesPerBlock = 8;
// Ramps, the resamplers' and the crossovers' delays and the DC filter's memory carry a block's
// settings into the next ones: a block is held to the largest values of the last 16 (85 ms).
constexpr int kWindowBlocks = 16;

// Filtered noise, two tones and a swell, both channels different, peaking at 0.98.
Signal MusicLike(int frames, uint32_t seed) {
  Signal s(2, std::vector<double>(static_cast<size_t>(frames)));
  std::minstd_rand noise(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::array<double, 2> low{}, band{};
  double peak = 0.0;
  for (size_t i = 0; i < s[0].size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double swell = 0.55 + 0.45 * std::sin(2.0 * std::numbers::pi * 1.3 * t);
    for (size_t c = 0; c < 2; ++c) {
      const double channel = static_cast<double>(c);
      low[c] = 0.97 * low[c] + 0.03 * gauss(noise);          // rumble
      band[c] = 0.6 * band[c] + 0.4 * gauss(noise) - low[c]; // hiss over it
      const double tones = 0.5 * std::sin(2.0 * std::numbers::pi * (80.0 + 30.0 * channel) * t) +
                           0.3 * std::sin(2.0 * std::numbers::pi * (1234.0 - 200.0 * channel) * t);
      s[c][i] = swell * (tones + 0.4 * low[c] + 0.08 * band[c]);
      peak = std::max(peak, std::fabs(s[c][i]));
    }
  }
  for (auto& channel : s)
    for (double& v : channel) v *= 0.98 / peak;
  return s;
}

double FromDb(double db) { return std::pow(10.0, db / 20.0); }

// What one stage may do to its peak, gathered over the blocks whose settings can still be
// heard: the largest gains, drive and ceiling, the smallest input gain, and whether a half
// could pass unclipped, saturation, unity gain or a processing mode other than stereo was on.
struct StageLimits {
  double inputGainMax = 0.0, inputGainMin = std::numeric_limits<double>::infinity();
  double outputGainMax = 0.0, driveMax = 0.0, ceilingMax = 0.0;
  bool halfOpen = false, saturation = false, unity = false, oneSided = false, active = false;

  void Merge(const StageLimits& o) {
    inputGainMax = std::max(inputGainMax, o.inputGainMax);
    inputGainMin = std::min(inputGainMin, o.inputGainMin);
    outputGainMax = std::max(outputGainMax, o.outputGainMax);
    driveMax = std::max(driveMax, o.driveMax);
    ceilingMax = std::max(ceilingMax, o.ceilingMax);
    halfOpen = halfOpen || o.halfOpen;
    saturation = saturation || o.saturation;
    unity = unity || o.unity;
    oneSided = oneSided || o.oneSided;
    active = active || o.active;
  }
};

struct Limits {
  std::array<StageLimits, 4> stage;
  double multiBandGainMax = 0.0;
  bool dcFilter = false, delta = false; // dcFilter: in this block, not merged

  void Merge(const Limits& o) {
    for (size_t s = 0; s < stage.size(); ++s) stage[s].Merge(o.stage[s]);
    multiBandGainMax = std::max(multiBandGainMax, o.multiBandGainMax);
    delta = delta || o.delta;
  }
};

// The peak a stage may reach for input peaks up to `in`:
// - saturation: a tube gives at most 10^(6.5 d / 20) (|x| + 2 d^2 kTubeRatioLimit), a tape
//   |x| + 0.5 (its gains multiply to at most 1), at the largest drive d;
// - a clip half that is on gives at most its ceiling, one that is off passes the saturation;
// - the dry/wet mix gives at most the larger of the dry input and the clipped signal;
// - unity gain divides by the (smoothed) input gain, the output gain multiplies;
// - the left, right, mid and side modes pass or add back the unprocessed part, at most the
//   input peak;
// - the delta signal: the input with its input gain plus twice the mixed signal, output gain.
double StagePeak(const StageLimits& s, double in) {
  const double x = s.inputGainMax * in;
  double saturated = x;
  if (s.saturation) {
    const double d = s.driveMax;
    saturated = std::max(FromDb(6.5 * d) * (x + 2.0 * d * d * SaturationModel::kTubeRatioLimit), x + 0.5);
  }
  const double clipped = s.halfOpen ? std::max(s.ceilingMax, saturated) : s.ceilingMax;
  const double unity = s.unity ? 1.0 / s.inputGainMin : 1.0;
  const double mixed = std::max(in, clipped) * unity;
  const double out = s.outputGainMax * mixed + (s.oneSided ? in : 0.0);
  const double delta = s.outputGainMax * (x + 2.0 * mixed);
  return std::max(out, delta);
}

// Allowances for the filters' overshoot, generous ones: a band of the IIR split (also while it
// fades from one design to the next) peaks well below kSplitGain times the input, a trip
// through the half-band resamplers well below kResamplerGain times.
constexpr double kSplitGain = 3.0;
constexpr double kResamplerGain = 2.0;

// The chain's peak before the DC filter: the stage (single band), or the multiband gain times
// the three band stages plus the dry bands (delta listening subtracts them). The final clip
// and the delta clip only lower it.
double ChainPeak(const Limits& l, bool multiBand, bool oversampled, double in) {
  const double bandIn = (oversampled ? kResamplerGain : 1.0) * (multiBand ? kSplitGain : 1.0) * in;
  double peak;
  if (multiBand) {
    double sum = 0.0;
    for (size_t s = 1; s <= 3; ++s) sum += l.stage[s].active ? StagePeak(l.stage[s], bandIn) : bandIn;
    if (l.delta) sum += 3.0 * bandIn;
    peak = l.multiBandGainMax * sum;
  } else {
    peak = StagePeak(l.stage[0], bandIn);
  }
  return oversampled ? kResamplerGain * peak : peak;
}

// The DC filter, y = x - x1 + R y1 with R = 0.999, gives |y| <= |x| + A, A being the average of
// the earlier |x| weighted (1 - R) R^(k-1): its memory, which decays by R^256 over a block and
// is empty when the filter is switched on.
class DcFilterBound {
public:
  double Next(bool on, double in) {
    if (!on) {
      mWasOn = false;
      return in;
    }
    if (!mWasOn) mMemory = 0.0;
    mWasOn = true;
    const double out = in + std::max(mMemory, in);
    mMemory = kDecay * mMemory + (1.0 - kDecay) * in;
    return out;
  }

private:
  static inline const double kDecay = std::pow(0.999, kAutomationBlock);
  double mMemory = 0.0;
  bool mWasOn = false;
};

struct AutomationCase {
  const char* name;
  Settings setup; // through the state, before processing: what a host may not automate
  bool multiBand;
  bool oversampled;
  uint32_t seed;
};

void PrintTo(const AutomationCase& c, std::ostream* os) { *os << c.name; }

class RandomAutomationTest : public SoundTest, public ::testing::WithParamInterface<AutomationCase> {
protected:
  // The plain value of the parameter titled `title` at normalized value `normalized`.
  double Plain(ferrolith::host::HostedPlugin& plugin, const std::string& title,
               const std::map<std::string, ParamID>& ids, const std::map<ParamID, double>& values) {
    const ParamID id = ids.at(title);
    return plugin.Controller()->normalizedParamToPlain(id, values.at(id));
  }

  Limits LimitsOf(ferrolith::host::HostedPlugin& plugin, const std::map<std::string, ParamID>& ids,
                  const std::map<ParamID, double>& values) {
    auto value = [&](const std::string& title) { return Plain(plugin, title, ids, values); };
    Limits l;
    for (int s = 0; s < 4; ++s) {
      const std::string p = "Clip" + std::to_string(s) + " ";
      StageLimits& st = l.stage[static_cast<size_t>(s)];
      const double gIn = FromDb(value(p + "input volume"));
      st.inputGainMax = st.inputGainMin = gIn;
      st.outputGainMax = FromDb(value(p + "output volume"));
      st.driveMax = value(p + "sat drive") / 100.0;
      st.ceilingMax = FromDb(std::max(value(p + "ceiling P"), value(p + "ceiling N")));
      const bool dual = value(p + "dual mode") >= 1.0;
      const bool powerP = value(p + "power P") >= 1.0;
      const bool powerN = value(p + "power N") >= 1.0 || (dual && value(p + "link tonePN mode") >= 1.0 && powerP);
      st.halfOpen = !powerP || (dual && !powerN);
      st.saturation = value(p + "sat power") >= 1.0;
      st.unity = value(p + "unity gain") >= 1.0 && value(p + "input volume") > 0.0;
      st.oneSided = value(p + "processing mode") >= 1.0;
      st.active = s == 0 || value(p + "active") >= 1.0;
    }
    l.multiBandGainMax = FromDb(value("MB output volume"));
    l.dcFilter = value("DC Block mode") >= 1.0;
    l.delta = value("Delta mode") >= 1.0;
    return l;
  }
};

TEST_P(RandomAutomationTest, OutputStaysWithinWhatTheGainsAllow) {
  const AutomationCase& c = GetParam();
  PClassInfo2 classInfo;
  ASSERT_TRUE(module->FindAudioModule(classInfo));
  ferrolith::host::ManualRunLoop runLoop;
  ferrolith::host::HostApplication hostApp("Ferrolith Automation Test", &runLoop);
  std::string error;
  auto plugin = ferrolith::host::HostedPlugin::Create(module->Factory(), classInfo.cid, &hostApp, error);
  ASSERT_TRUE(plugin) << error;
  ASSERT_TRUE(ferrolith::render::ApplyThroughState(*plugin, c.setup, error)) << error;
  ASSERT_TRUE(plugin->Start(kRate, kAutomationBlock, 2, true, false));

  std::map<std::string, ParamID> ids;
  std::map<ParamID, double> values;
  std::map<ParamID, int32> steps;
  std::vector<ParamID> automatable;
  for (const ParameterInfo& info : plugin->Parameters()) {
    const std::string title = ferrolith::host::ToUtf8(info.title);
    ids[title] = info.id;
    steps[info.id] = info.stepCount;
    values[info.id] = plugin->Controller()->getParamNormalized(info.id);
    if (info.flags & ParameterInfo::kCanAutomate) automatable.push_back(info.id);
  }
  ASSERT_GT(automatable.size(), 120u);

  const Signal in = MusicLike(kBlocks * kAutomationBlock, c.seed);
  std::mt19937 random(c.seed);
  std::uniform_int_distribution<size_t> pick(0, automatable.size() - 1);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::uniform_int_distribution<int32> offset(0, kAutomationBlock - 1);
  // The switches that put something else in the stages' place (bypass, delta listening, the
  // final clip) are on a tenth of the time, so that the stages are heard most of the run.
  std::vector<ParamID> masking = {ids.at("Bypass"), ids.at("Bypass mode"), ids.at("Delta mode"),
                                  ids.at("Finisher mode")};
  auto randomValue = [&](ParamID id) {
    if (std::find(masking.begin(), masking.end(), id) != masking.end()) return uniform(random) < 0.1 ? 1.0 : 0.0;
    const int32 n = steps.at(id);
    if (n > 0) return static_cast<double>(std::uniform_int_distribution<int32>(0, n)(random)) / n;
    // The range's ends come up often, values in between the rest of the time.
    const double r = uniform(random);
    return r < 0.15 ? 0.0 : r > 0.85 ? 1.0 : uniform(random);
  };
  std::vector<Limits> history;
  DcFilterBound dcFilter;
  std::vector<double> inputPeaks;
  Signal block(2), out;
  ferrolith::host::ParameterChangeList changes;
  double worst = 0.0;
  for (int b = 0; b < kBlocks; ++b) {
    changes.Clear();
    for (int k = 0; k < kChangesPerBlock; ++k) {
      const ParamID id = automatable[pick(random)];
      const double v = randomValue(id);
      changes.Add(id, offset(random), v);
      values[id] = v;
      plugin->Controller()->setParamNormalized(id, v);
    }
    double inputPeak = 0.0;
    for (size_t ch = 0; ch < 2; ++ch) {
      const auto first = in[ch].begin() + static_cast<std::ptrdiff_t>(b * kAutomationBlock);
      block[ch].assign(first, first + kAutomationBlock);
      for (double v : block[ch]) inputPeak = std::max(inputPeak, std::fabs(v));
    }
    ASSERT_EQ(plugin->Process(block, out, kAutomationBlock, &changes), kResultOk);
    runLoop.Fire();

    history.push_back(LimitsOf(*plugin, ids, values));
    inputPeaks.push_back(inputPeak);
    Limits inForce = history.back();
    double peakIn = inputPeak;
    for (int k = std::max(0, b - kWindowBlocks); k < b; ++k) {
      inForce.Merge(history[static_cast<size_t>(k)]);
      peakIn = std::max(peakIn, inputPeaks[static_cast<size_t>(k)]);
    }
    // Bypass plays the input, at stage 0's output volume in single band.
    const double dryGain = c.multiBand ? 1.0 : inForce.stage[0].outputGainMax;
    const double allowed =
        std::max(dcFilter.Next(history.back().dcFilter, ChainPeak(inForce, c.multiBand, c.oversampled, peakIn)),
                 dryGain * peakIn);
    for (const auto& channel : out) {
      for (double v : channel) {
        ASSERT_TRUE(std::isfinite(v)) << "block " << b;
        worst = std::max(worst, std::fabs(v) / allowed);
      }
    }
  }
  EXPECT_LE(worst, 1.0) << "the output exceeded the bound by " << 20.0 * std::log10(worst) << " dB";
  plugin->Stop();
}

INSTANTIATE_TEST_SUITE_P(Chains, RandomAutomationTest,
                         ::testing::Values(AutomationCase{"single band 1x", {}, false, false, 10},
                                           AutomationCase{"single band 8x", {{"OS mode", 3}}, false, true, 10},
                                           AutomationCase{"three bands", {{"Enable MB", 1}}, true, false, 10},
                                           AutomationCase{"three bands seed 19", {{"Enable MB", 1}}, true, false, 19}),
                         [](const auto& test) {
                           std::string name = test.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

} // namespace
} // namespace soundtest

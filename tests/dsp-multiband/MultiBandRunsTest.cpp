// Where nothing ramps, the three-band chain works through runs of samples; it must sound and
// measure exactly as it does sample by sample. Each case renders the same input through an
// engine free to use runs, one held sample by sample, and one switching between the two every
// block, and compares output, readouts and peak-history records bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "ClipCurve.h"
#include "ProcessingEngine.h"
#include "SaturationModel.h"

using namespace ferrolith;

namespace {

// Renders one fixed stereo signal through a freshly prepared ProcessingEngine for each case and
// filter slope, once per Way, and gathers three things from each render: the output samples, a
// flat list of meter readouts read after the last block, and the peak-history records caught by a
// sink. Every render gets the same settings, drift seed, input and host block sequence, so the Way
// is the only thing that differs. A case may also apply one settings change mid-render, followed
// by UpdateLatencyAndCrossover. The parameterised test compares the runs and alternating renders
// against the sample-by-sample one.
constexpr double kRate = 48000.0;
constexpr int kMaxBlock = 256;
constexpr int kFrames = 24000;
// Host block sizes cycled through the render: none a multiple of the run length but 256 and 64.
constexpr int kBlockPattern[] = {100, 37, 256, 1, 64, 129, 200};
// A setting change lands in the block holding this frame, which then ramps.
constexpr int kChangeFrame = 12000;

using Signal = std::array<std::vector<double>, 2>;

// Content in all three bands, different on the two sides, loud enough for every band to clip,
// with a silent stretch.
Signal TestSignal() {
  Signal s;
  for (auto& c : s) c.resize(kFrames);
  // A fixed seed makes every render of a case see the same noise. The unsigned multiply-add wraps
  // modulo 2^32, and the top 24 bits scaled by 2^-24 give [0, 1), so the noise lies in [-0.15,
  // 0.15).
  uint32_t state = 99u;
  for (int i = 0; i < kFrames; ++i) {
    state = state * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.3;
    const double t = i / kRate;
    const double w = 2.0 * 3.14159265358979323846 * t;
    double l = 0.9 * std::sin(90.0 * w) + 0.6 * std::sin(1100.0 * w) + 0.5 * std::sin(9000.0 * w) + noise;
    double r = 0.7 * std::sin(70.0 * w + 1.0) + 0.8 * std::sin(800.0 * w) + 0.4 * std::sin(7000.0 * w + 2.0) - noise;
    // Both channels are zeroed for 1000 frames, about 20.8 ms at 48 kHz, well after kChangeFrame.
    if (i >= 17000 && i < 18000) l = r = 0.0;
    s[0][static_cast<std::size_t>(i)] = l;
    s[1][static_cast<std::size_t>(i)] = r;
  }
  return s;
}

// Keeps every peak-history record in arrival order and drops spectrum frames, so renders can be
// compared record by record.
class KeepingSink : public IRecordSink {
public:
  void PushSpectrumFrame(const SpectrumFrame&) override {}
  void PushPeakHistoryRecord(const PeakHistoryRecord& record) override { peaks.push_back(record); }
  std::vector<PeakHistoryRecord> peaks;
};

// kAlternating allows runs on even-numbered blocks only. Because the pattern has 7 entries, each
// block size falls on both parities from one cycle to the next.
enum class Way { kRunsAllowed, kSampleBySample, kAlternating };

struct Render {
  Signal out;
  std::vector<double> readouts;
  std::vector<PeakHistoryRecord> peaks;
};

using Setup = std::function<void(GlobalSettings&, BlockContext&)>;

struct RunCase {
  const char* name;
  Setup setup;
  std::function<void(GlobalSettings&)> change; // applied at kChangeFrame, or nothing
  // Passed to EngineSetup unchanged. Only the Oversampled case sets it, to 1.
  int osIndex = 0;
};

// Lets gtest print a case by its name instead of dumping the bytes of a struct that holds
// std::functions.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

Render RenderWay(const RunCase& c, int slope, Way way) {
  GlobalSettings settings;
  BlockContext context;
  settings.enableMultiBand = 1;
  settings.mbFilterSlope = slope;
  settings.mbOutputVolume_dB = -2.0;
  c.setup(settings, context);
  ProcessingEngine engine;
  KeepingSink sink;
  engine.SetRecordSink(&sink);
  // The same seed in every render keeps any drift identical across the three Ways.
  engine.SeedDriftGenerator(3);
  engine.SetRunsAllowed(way == Way::kRunsAllowed);
  EngineSetup setup;
  setup.sampleRate = kRate;
  setup.maxBlockSize = kMaxBlock;
  setup.osIndex = c.osIndex;
  engine.Prepare(setup, settings);

  const Signal in = TestSignal();
  Render r;
  for (auto& ch : r.out) ch.resize(kFrames);
  int block = 0;
  for (int start = 0; start < kFrames; ++block) {
    // One pattern cycle is 787 frames, and 30 cycles reach 23610. The last three blocks are then
    // 100, 37, and 253, where the 256 is capped by the 253 frames left.
    const int frames = std::min(kBlockPattern[block % 7], kFrames - start);
    // Only one block holds the change frame, so the change is applied once and before that block
    // is processed. Fifteen cycles end at 11805, then 100 and 37 reach 11942, so the change lands
    // in the 256-frame block covering frames 11942 to 12197.
    if (c.change && start <= kChangeFrame && kChangeFrame < start + frames) {
      c.change(settings);
      engine.UpdateLatencyAndCrossover(settings);
    }
    if (way == Way::kAlternating) engine.SetRunsAllowed(block % 2 == 0);
    const auto s = static_cast<std::size_t>(start);
    const double* inPtr[2] = {in[0].data() + s, in[1].data() + s};
    double* outPtr[2] = {r.out[0].data() + s, r.out[1].data() + s};
    engine.Process(inPtr, outPtr, 2, 2, frames, settings, context);
    start += frames;
  }

  const EngineReadouts& o = engine.Readouts();
  // Readouts are flattened in a fixed order, so index i names the same meter in every render. Each
  // channel contributes 6 envelope values and 18 score values, which with the 3 global values at
  // the end makes 51.
  for (std::size_t ch = 0; ch < 2; ++ch) {
    for (const EnvelopeReadout* e : {&o.input[ch], &o.output[ch]}) {
      r.readouts.insert(r.readouts.end(), {e->level.load(), e->hold.load(), e->maximum.load()});
    }
    // Stages 1 to 3 are the band stages, the same indices that HardClips and the cases write to.
    for (std::size_t stage = 1; stage < 4; ++stage) {
      for (const ScoreReadout* s : {&o.clipScore[stage][ch], &o.saturationScore[stage][ch]}) {
        r.readouts.insert(r.readouts.end(), {s->momentary.load(), s->momentaryMax.load(), s->integrated.load()});
      }
    }
  }
  r.readouts.insert(r.readouts.end(), {o.clipLevel.load(), o.peakMaxIn.load(), o.peakMaxOut.load()});
  r.peaks = sink.peaks;
  return r;
}

// Band k's stage: a hard clip at a ceiling with an output gain.
Setup HardClips(std::array<double, 3> ceilings_dB, std::array<double, 3> gains_dB) {
  // Band k writes clipStage[k + 1], and the arrays are captured by value so the setup outlives the
  // call.
  return [=](GlobalSettings& s, BlockContext&) {
    for (std::size_t k = 0; k < 3; ++k) {
      ClipStageSettings& st = s.clipStage[k + 1];
      st.mode = kCurveHardClip;
      st.ceilingP_dBFS = ceilings_dB[k];
      st.outputVolume_dB = gains_dB[k];
    }
  };
}

Setup Then(const Setup& first, const std::function<void(GlobalSettings&)>& second) {
  // The first setup runs before the second, so the second can override what the first set. Both
  // are copied into the returned function.
  return [=](GlobalSettings& s, BlockContext& c) {
    first(s, c);
    second(s);
  };
}

const Setup kClips = HardClips({-14.0, -12.0, -10.0}, {-1.0, -2.0, -3.0});

std::vector<RunCase> Cases() {
  using S = GlobalSettings;
  std::vector<RunCase> cases;
  cases.push_back({"DefaultTanhCurves",
                   [](S& s, BlockContext&) {
                     // Only the ceilings change. Each band keeps whatever curve mode
                     // GlobalSettings starts with.
                     for (std::size_t k = 1; k <= 3; ++k) s.clipStage[k].ceilingP_dBFS = -9.0;
                   },
                   nullptr});
  cases.push_back({"HardClips", kClips, nullptr});
  cases.push_back({"SoloWinsOverMute",
                   Then(kClips,
                        [](S& s) {
                          s.clipStage[1].mute = 1;
                          s.clipStage[2].solo = 1;
                          s.clipStage[2].mute = 1;
                        }),
                   nullptr});
  cases.push_back({"MutedBandSelected",
                   Then(kClips,
                        [](S& s) {
                          s.clipStage[3].mute = 1;
                          s.activeBand = 2;
                        }),
                   nullptr});
  cases.push_back({"InactiveBandSelected",
                   Then(kClips,
                        [](S& s) {
                          s.clipStage[2].active = 0;
                          s.activeBand = 1;
                        }),
                   nullptr});
  cases.push_back({"AllInactive",
                   Then(kClips,
                        [](S& s) {
                          for (std::size_t k = 1; k <= 3; ++k) s.clipStage[k].active = 0;
                        }),
                   nullptr});
  const char* const monitorNames[] = {"MonitorOfLowBand", "MonitorOfMidBand", "MonitorOfHighBand"};
  // activeBand runs 0 to 2 here while clipStage is indexed 1 to 3. Every monitor case also solos
  // stage 1 and mutes stage 3.
  for (int band = 0; band < 3; ++band) {
    cases.push_back({monitorNames[band],
                     Then(kClips,
                          [band](S& s) {
                            s.monitorMode = 1;
                            s.activeBand = band;
                            s.clipStage[1].solo = 1;
                            s.clipStage[3].mute = 1;
                          }),
                     nullptr});
  }
  cases.push_back({"MonitorOfInactiveBand",
                   Then(kClips,
                        [](S& s) {
                          s.monitorMode = 1;
                          s.clipStage[1].active = 0;
                          s.activeBand = 0;
                        }),
                   nullptr});
  cases.push_back({"ModesSaturationMixAndUnity",
                   [](S& s, BlockContext&) {
                     ClipStageSettings& low = s.clipStage[1];
                     low.processingMode = kModeMid;
                     low.mode = kCurveSin;
                     low.satPower = 1;
                     low.satDrive_pct = 50.0;
                     low.satType = kTubeWarm;
                     ClipStageSettings& mid = s.clipStage[2];
                     mid.processingMode = kModeSide;
                     mid.mode = kCurveClipAdv;
                     mid.dualMode = 1;
                     mid.ceilingN_dBFS = -6.0;
                     mid.mix_pct = 70.0;
                     ClipStageSettings& high = s.clipStage[3];
                     high.processingMode = kModeLeft;
                     high.inputVolume_dB = 4.0;
                     high.unityGainMode = 1;
                     s.smartSilenceMode = 1;
                   },
                   nullptr});
  cases.push_back({"PeakDisplayPaused", Then(kClips, [](S& s) { s.peakDisplayPause = 1; }), nullptr});
  cases.push_back({"LinearPhaseSplit", Then(kClips, [](S& s) { s.mbLinearPhaseMode = 1; }), nullptr});
  cases.push_back({"Oversampled", kClips, nullptr, 1});
  // The change case has no fourth member, so it keeps osIndex 0.
  cases.push_back({"AutomationOfABandAndTheVolume", kClips, [](S& s) {
                     s.clipStage[2].ceilingP_dBFS = -6.0;
                     s.clipStage[3].inputVolume_dB = 3.0;
                     s.mbOutputVolume_dB = -5.0;
                   }});
  cases.push_back({"DeltaSwitchedOn", kClips, [](S& s) { s.deltaMode = 1; }});
  return cases;
}

class MultiBandRunsTest : public ::testing::TestWithParam<std::tuple<RunCase, int>> {};

TEST_P(MultiBandRunsTest, RunsSoundAndMeasureAsSampleBySample) {
  const auto& [c, slope] = GetParam();
  // The sample-by-sample render is the reference that the other two Ways are checked against.
  const Render reference = RenderWay(c, slope, Way::kSampleBySample);
  for (Way way : {Way::kRunsAllowed, Way::kAlternating}) {
    const char* wayName = way == Way::kRunsAllowed ? "runs" : "alternating";
    const Render r = RenderWay(c, slope, way);
    for (std::size_t ch = 0; ch < 2; ++ch) {
      for (std::size_t i = 0; i < kFrames; ++i) {
        // Exact double equality, so any difference in the last bit fails and stops at the first
        // mismatched sample.
        ASSERT_EQ(r.out[ch][i], reference.out[ch][i]) << wayName << " channel " << ch << " sample " << i;
      }
    }
    ASSERT_EQ(r.readouts.size(), reference.readouts.size());
    for (std::size_t i = 0; i < r.readouts.size(); ++i) {
      EXPECT_EQ(r.readouts[i], reference.readouts[i]) << wayName << " readout " << i;
    }
    ASSERT_EQ(r.peaks.size(), reference.peaks.size()) << wayName;
    for (std::size_t i = 0; i < r.peaks.size(); ++i) {
      // Only value and reset are compared, as a pair, for each record.
      EXPECT_EQ(r.peaks[i].value, reference.peaks[i].value) << wayName << " record " << i;
      EXPECT_EQ(r.peaks[i].reset, reference.peaks[i].reset) << wayName << " record " << i;
    }
  }
}

// Every case runs with slope 0 and slope 1. The generated names, such as HardClips_Slope1, must be
// valid identifiers, so case names contain no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, MultiBandRunsTest,
                         ::testing::Combine(::testing::ValuesIn(Cases()), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<RunCase, int>>& param) {
                           return std::string(std::get<0>(param.param).name) + "_Slope" +
                                  std::to_string(std::get<1>(param.param));
                         });

} // namespace

// Renders one fixed test signal through the engine at many settings and compares a fingerprint of
// each render (output sums, sampled output values, readouts, display records) with values stored
// from an earlier, straightforward per-sample version of the engine. It guards the speed work:
// faster code must sound and measure the same.
//
// Run with FERROLITH_PRINT_GOLDEN=1 to print the fingerprints in this file's table format.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "EngineTestSupport.h"

namespace {

// Fixed rate shared by the signal generator and the engine setup.
constexpr double kRate = 48000.0;
// The largest block passed to Prepare. Host blocks above it (the 1000 in kBlockPattern) must be
// split by the engine.
constexpr int kMaxBlock = 512;
constexpr int kFrames = 72000; // 1.5 s
// Host block sizes cycled through the render; 1000 is longer than prepared and is cut in pieces.
constexpr int kBlockPattern[] = {512, 300, 512, 1000, 64};

// One render configuration. setup runs before Prepare, change (optional) runs once mid-render, and
// osIndex goes into EngineSetup; any value above 0 also attaches the repeating oversampler.
struct GoldenCase {
  const char* name;
  std::function<void(GlobalSettings&, BlockContext&)> setup;
  // Applied before the block that starts at kChangeFrame (automation during the render).
  std::function<void(GlobalSettings&)> change;
  int osIndex = 0;
};

// Frame at which a case's change is applied.
constexpr int kChangeFrame = 30000;

// Two tones, a high partial and noise on the left; a swelling tone on the right; a silent stretch
// and one non-finite sample.
std::vector<std::vector<double>> TestSignal() {
  std::vector<std::vector<double>> s(2, std::vector<double>(kFrames));
  // Same linear congruential step as the other tests, so the noise is identical on every run and
  // platform.
  uint32_t state = 12345u;
  for (int i = 0; i < kFrames; ++i) {
    state = state * 1664525u + 1013904223u;
    // Noise in [-0.2, 0.2).
    const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.4;
    const double t = i / kRate;
    // Swell runs from 0.2 to 1.4. |sin| at 0.7 Hz repeats every 1/1.4 s.
    const double swell = 0.2 + 1.2 * std::fabs(std::sin(2.0 * 3.14159265358979 * 0.7 * t));
    // The left peak can reach 1.1 + 0.3 + 0.2 = 1.6, above full scale, so the clip curves engage.
    double l = 1.1 * std::sin(2.0 * 3.14159265358979 * 220.0 * t) +
               0.3 * std::sin(2.0 * 3.14159265358979 * 3100.0 * t) + noise;
    double r = swell * std::sin(2.0 * 3.14159265358979 * 330.0 * t + 0.5) + 0.5 * noise;
    // Frames 50000 to 52999 (62.5 ms) are silent on both channels.
    if (i >= 50000 && i < 53000) l = r = 0.0;
    s[0][static_cast<std::size_t>(i)] = l;
    s[1][static_cast<std::size_t>(i)] = r;
  }
  // Only the left channel gets the NaN, after the loop so nothing overwrites it.
  s[0][40000] = std::numeric_limits<double>::quiet_NaN();
  return s;
}

// Folds every record into counts and weighted sums. The weights (3 for signalB, i + 1 for peak
// values) make swapped or reordered values change the sums. The fields are doubles so they go
// straight into the fingerprint.
class CountingSink : public IRecordSink {
public:
  void PushSpectrumFrame(const SpectrumFrame& frame) override {
    ++spectrumFrames;
    for (int i = 0; i < SpectrumFrame::kLength; ++i) {
      spectrumSum += static_cast<double>(frame.signalA[static_cast<std::size_t>(i)]) +
                     3.0 * static_cast<double>(frame.signalB[static_cast<std::size_t>(i)]);
    }
  }
  void PushPeakHistoryRecord(const PeakHistoryRecord& record) override {
    ++peakRecords;
    for (int i = 0; i < 4; ++i) peakSum += (i + 1) * static_cast<double>(record.value[static_cast<std::size_t>(i)]);
    // The reset flag is summed, counting how many records carried a reset.
    peakResets += record.reset;
  }
  double spectrumFrames = 0.0;
  double spectrumSum = 0.0;
  double peakRecords = 0.0;
  double peakSum = 0.0;
  double peakResets = 0.0;
};

std::vector<double> Fingerprint(const GoldenCase& c) {
  GlobalSettings settings;
  BlockContext context;
  c.setup(settings, context);
  ProcessingEngine engine;
  // Built in every case but attached only when osIndex is above 0.
  RepeatingOversampler oversampler(7);
  if (c.osIndex > 0) engine.SetOversampler(&oversampler);
  CountingSink sink;
  engine.SetRecordSink(&sink);
  // A fixed seed makes the drift repeat exactly, which the stored values depend on.
  engine.SeedDriftGenerator(7);
  EngineSetup setup;
  setup.sampleRate = kRate;
  setup.maxBlockSize = kMaxBlock;
  setup.osIndex = c.osIndex;
  // Prepare comes after setup so the engine starts from the case's settings, not the defaults.
  engine.Prepare(setup, settings);

  const auto input = TestSignal();
  std::vector<std::vector<double>> output(2, std::vector<double>(kFrames));
  int pattern = 0;
  for (int start = 0; start < kFrames;) {
    // Cycles 512, 300, 512, 1000, 64 (2388 frames per cycle). After 30 cycles (71640 frames) the
    // next 512 is cut to the remaining 360.
    const int frames = std::min(kBlockPattern[pattern++ % 5], kFrames - start);
    // Fires in the block that contains kChangeFrame. 12 cycles reach 28656, then 512, 300 and 512
    // reach 29980, so the change lands before the 1000-frame block that starts at 29980.
    if (c.change && start <= kChangeFrame && kChangeFrame < start + frames) {
      c.change(settings);
      // Called after every mid-render settings change, before the block that uses the new
      // settings.
      engine.UpdateLatencyAndCrossover(settings);
    }
    // In and out share buffers, as many hosts do.
    for (int ch = 0; ch < 2; ++ch) {
      // The input is copied into the output buffers first, because in and out below point to the
      // same memory.
      std::copy_n(input[static_cast<std::size_t>(ch)].data() + start, frames,
                  output[static_cast<std::size_t>(ch)].data() + start);
    }
    const double* in[2] = {output[0].data() + start, output[1].data() + start};
    double* out[2] = {output[0].data() + start, output[1].data() + start};
    engine.Process(in, out, 2, 2, frames, settings, context);
    start += frames;
  }

  // Layout, 58 values: per channel 3 sums and 8 samples (22), per channel 6 meter readouts and 2
  // score triples (24), 3 engine peaks, 2 values per loudness meter (4), and 5 sink totals.
  std::vector<double> f;
  for (const auto& ch : output) {
    double sum = 0.0, squares = 0.0, weighted = 0.0;
    for (int i = 0; i < kFrames; ++i) {
      const double x = ch[static_cast<std::size_t>(i)];
      sum += x;
      squares += x * x;
      // Weighting by i % 97 makes the sum depend on where samples fall in time, not only on their
      // total.
      weighted += x * static_cast<double>(i % 97);
    }
    f.insert(f.end(), {sum, squares, weighted});
    // Samples at 8887 * k for k = 1..8. The last, 71096, stays below kFrames.
    for (int i = 1; i <= 8; ++i) f.push_back(ch[static_cast<std::size_t>(i * 8887)]);
  }
  const EngineReadouts& r = engine.Readouts();
  for (int ch = 0; ch < 2; ++ch) {
    f.insert(f.end(), {r.input[ch].level.load(), r.input[ch].hold.load(), r.input[ch].maximum.load(),
                       r.output[ch].level.load(), r.output[ch].hold.load(), r.output[ch].maximum.load()});
    // Only the first stage's clip and saturation scores are fingerprinted.
    for (const ScoreReadout* s : {&r.clipScore[0][ch], &r.saturationScore[0][ch]}) {
      f.insert(f.end(), {s->momentary.load(), s->momentaryMax.load(), s->integrated.load()});
    }
  }
  f.insert(f.end(), {r.clipLevel.load(), r.peakMaxIn.load(), r.peakMaxOut.load()});
  for (const LoudnessMeter* m : {&engine.InputLoudness(), &engine.OutputLoudness()}) {
    f.insert(f.end(), {m->integratedLoudness.load(), m->momentaryMaxPower.load()});
  }
  f.insert(f.end(), {sink.spectrumFrames, sink.spectrumSum, sink.peakRecords, sink.peakSum, sink.peakResets});
  return f;
}

// The order here must match the rows of GoldenRenderValues.inc. A case inserted or removed in the
// middle misaligns every later row, and the check below only catches a change in count.
std::vector<GoldenCase> Cases() {
  using S = GlobalSettings;
  using C = BlockContext;
  std::vector<GoldenCase> cases;
  cases.push_back({"defaults", [](S&, C&) {}, nullptr});
  // Five cases, one per curve, with the same tone, ceiling and advanced settings.
  for (int curve : {kCurveTanh, kCurveSin, kCurveExp, kCurveClipPro, kCurveClipAdv}) {
    cases.push_back({"curve with tone",
                     [curve](S& s, C&) {
                       s.clipStage[0].mode = curve;
                       s.clipStage[0].toneP_pct = 65.0;
                       s.clipStage[0].ceilingP_dBFS = -2.0;
                       s.clipStage[0].advancedPA_pct = 30.0;
                       s.clipStage[0].advancedPC_pct = 70.0;
                     },
                     nullptr});
  }
  cases.push_back({"hard clip", [](S& s, C&) { s.clipStage[0].mode = kCurveHardClip; }, nullptr});
  cases.push_back({"dual",
                   [](S& s, C&) {
                     ClipStageSettings& st = s.clipStage[0];
                     st.mode = kCurveClipAdv;
                     st.dualMode = 1;
                     st.ceilingP_dBFS = -1.0;
                     st.ceilingN_dBFS = -4.0;
                     st.toneP_pct = 30.0;
                     st.toneN_pct = 80.0;
                     st.advancedNB_pct = 40.0;
                   },
                   nullptr});
  cases.push_back({"dual, negative half off",
                   [](S& s, C&) {
                     s.clipStage[0].mode = kCurveSin;
                     s.clipStage[0].dualMode = 1;
                     s.clipStage[0].tonePowerN = 0;
                   },
                   nullptr});
  // One case for each integer from kTubeClean through kTapeDirty.
  for (int type = kTubeClean; type <= kTapeDirty; ++type) {
    cases.push_back({"saturation",
                     [type](S& s, C&) {
                       s.clipStage[0].satPower = 1;
                       s.clipStage[0].satDrive_pct = 60.0;
                       s.clipStage[0].satFeedback_pct = 30.0;
                       s.clipStage[0].satType = type;
                     },
                     nullptr});
  }
  cases.push_back({"gains, mix, unity",
                   [](S& s, C&) {
                     s.clipStage[0].inputVolume_dB = 6.0;
                     s.clipStage[0].outputVolume_dB = -2.0;
                     s.clipStage[0].mix_pct = 70.0;
                     s.clipStage[0].unityGainMode = 1;
                   },
                   nullptr});
  // One case for each integer from kModeLeft through kModeSide.
  for (int mode = kModeLeft; mode <= kModeSide; ++mode) {
    cases.push_back({"processing mode", [mode](S& s, C&) { s.clipStage[0].processingMode = mode; }, nullptr});
  }
  cases.push_back({"dc filter and final clip",
                   [](S& s, C&) {
                     s.dcBlockMode = 1;
                     s.finisherMode = 1;
                     s.clipStage[0].inputVolume_dB = 3.0;
                   },
                   nullptr});
  cases.push_back({"delta", [](S& s, C&) { s.deltaMode = 1; }, nullptr});
  cases.push_back({"monitor", [](S& s, C&) { s.monitorMode = 1; }, nullptr});
  cases.push_back({"smart silence", [](S& s, C&) { s.smartSilenceMode = 1; }, nullptr});
  cases.push_back({"transport stopped",
                   [](S& s, C& c) {
                     s.dawSyncMode = 1;
                     c.hasTransportTempo = true;
                     c.transportRunning = false;
                   },
                   nullptr});
  // osIndex 1 attaches the oversampler; the next case uses 2.
  cases.push_back({"oversampled", [](S& s, C&) { s.clipStage[0].mode = kCurveExp; }, nullptr, 1});
  cases.push_back({"oversampled saturation",
                   [](S& s, C&) {
                     s.clipStage[0].satPower = 1;
                     s.clipStage[0].satDrive_pct = 40.0;
                     s.clipStage[0].satType = kTapeWarm;
                   },
                   nullptr, 2});
  // No initial change; the settings jump at kChangeFrame while the render runs.
  cases.push_back({"automation", [](S&, C&) {},
                   [](S& s) {
                     s.clipStage[0].inputVolume_dB = 4.0;
                     s.clipStage[0].ceilingP_dBFS = -3.0;
                     s.clipStage[0].toneP_pct = 40.0;
                     s.clipStage[0].mix_pct = 80.0;
                   }});
  cases.push_back({"delta switched on", [](S&, C&) {}, [](S& s) { s.deltaMode = 1; }});
  cases.push_back(
      {"bypass switched on", [](S& s, C&) { s.clipStage[0].outputVolume_dB = -3.0; }, [](S& s) { s.bypassMode = 1; }});
  cases.push_back({"peak display paused, animations off",
                   [](S& s, C&) {
                     s.peakDisplayPause = 1;
                     s.disableDisplayAnimations = 1;
                   },
                   nullptr});
  return cases;
}

// Fingerprints of the per-sample engine, one row per case in Cases() order.
const std::vector<std::vector<double>> kGolden = {
#include "GoldenRenderValues.inc"
};

TEST(GoldenRender, EverySettingRendersAsBefore) {
  const auto cases = Cases();
  // %.17g prints enough digits to round-trip each double, so the printed rows can replace the
  // table. The test then skips instead of comparing.
  if (std::getenv("FERROLITH_PRINT_GOLDEN")) {
    for (const auto& c : cases) {
      std::printf("{");
      for (double v : Fingerprint(c)) std::printf("%.17g, ", v);
      std::printf("}, // %s\n", c.name);
    }
    GTEST_SKIP() << "printed the fingerprints";
  }
  // The table must have one row per case before any row is compared.
  ASSERT_EQ(kGolden.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const auto f = Fingerprint(cases[k]);
    ASSERT_EQ(f.size(), kGolden[k].size()) << cases[k].name;
    for (std::size_t i = 0; i < f.size(); ++i) {
      const double want = kGolden[k][i];
      // Relative tolerance above magnitude 1 and absolute below it. For want = 2000 the allowed
      // difference is 2e-8; for want = 0.3 it is 1e-11.
      EXPECT_NEAR(f[i], want, 1e-11 * std::max(1.0, std::fabs(want)))
          << "case " << k << " (" << cases[k].name << "), value " << i;
    }
  }
}

} // namespace

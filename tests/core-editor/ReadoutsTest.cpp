// The idle tick's readouts: the texts for values as a table (silence, floors, non-finite values,
// signs), and through the plug-in and its headless editor the loudness and score views and the
// level meters for silence, for a stopped transport and for a known signal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "BackgroundUpdateCheck.h"
#include "ClipResponseFileIO.h"
#include "ControlTag.h"
#include "EditorSession.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IBasicControls.h"
#include "IGraphics.h"
#include "IVClipDisplayControlOrv.h"
#include "IVMeterControlOrv.h"
#include "IVPeakLevelControlOrv.h"
#include "MainThreadHost.h"
#include "ParamIds.h"
#include "ReadoutText.h"
#include "UpdateChecker.h"

using namespace ferrolith;

namespace {

// Non-finite inputs; every readout in these tables shows the placeholder for them, whatever the
// sign and dash flags.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of the text table: the value, whether a plus sign is forced, the dash flag, and the
// exact expected text. As the rows show, unsigned results and the placeholder end in a space,
// while signed results do not.
struct TextCase {
  double value;
  bool showSign;
  bool dash;
  const char* text;
};

class Text : public ::testing::TestWithParam<TextCase> {};

TEST_P(Text, ShowsOneDecimalOrThePlaceholder) {
  const TextCase& c = GetParam();
  EXPECT_EQ(ReadoutText(c.value, c.showSign, c.dash), c.text) << c.value;
}

// Values round to one decimal: 12.34 gives "+12.3" and -23.04 gives "-23.0". With the dash flag,
// -140.0 still prints but -140.05 and -144.0 show the placeholder. Without the flag, -144.0 prints
// as "-144.0". NaN and both infinities show the placeholder under every flag combination.
INSTANTIATE_TEST_SUITE_P(Values, Text,
                         ::testing::Values(TextCase{20.0, false, false, "20.0 "}, TextCase{0.0, false, false, "0.0 "},
                                           TextCase{12.34, true, false, "+12.3"}, TextCase{-23.04, true, true, "-23.0"},
                                           TextCase{0.0, true, false, "+0.0"}, TextCase{-140.0, true, true, "-140.0"},
                                           TextCase{-140.05, true, true, "---.- "},
                                           TextCase{-144.0, true, true, "---.- "},
                                           TextCase{-144.0, true, false, "-144.0"},
                                           TextCase{kNaN, true, false, "---.- "},
                                           TextCase{kNaN, false, false, "---.- "}, TextCase{kInf, true, true, "---.- "},
                                           TextCase{-kInf, false, false, "---.- "}));

// The name becomes the test-name suffix through the generator at the instantiation. The map holds
// the exact text expected under each of the nine control tags.
struct LoudnessCase {
  const char* name;
  LoudnessMeasurements measured;
  std::map<int, std::string> expected;
};

// The braces fill the members in declaration order, so these parameters must stay in the order
// LoudnessMeasurements declares its fields.
LoudnessMeasurements Measured(double integratedIn, double integratedOut, double powerIn, double powerOut, double peakIn,
                              double peakOut) {
  return {integratedIn, integratedOut, powerIn, powerOut, peakIn, peakOut};
}

// In KnownValues, a peak of 0.5 gives 20·log10(0.5) = -6.02, which shows as "-6.0". The expected
// integrated difference "+8.9" equals the shown -14.1 minus the shown -23.0, not 8.98 rounded. In
// SilentOutput, -141.0 falls below the dash floor, yet the difference still uses it: -141 - (-20)
// = -121.0. The momentary difference -133.3 matches a silent output at -144 minus -10.7. In
// NonFinite, a negative mean square (-1.0) also reads as the placeholder, and any difference with
// a non-finite side shows dashes.
const std::vector<LoudnessCase> kLoudnessCases = {
    {"Silence",
     LoudnessMeasurements{},
     {{kCtrlTagLoudInIL, "---.- "},
      {kCtrlTagLoudInML, "---.- "},
      {kCtrlTagLoudInPK, "---.- "},
      {kCtrlTagLoudOutIL, "---.- "},
      {kCtrlTagLoudOutML, "---.- "},
      {kCtrlTagLoudOutPK, "---.- "},
      {kCtrlTagLoudDeltaIL, "+0.0"},
      {kCtrlTagLoudDeltaML, "+0.0"},
      {kCtrlTagLoudDeltaPK, "---.- "}}},
    // A mean square of 0.1 reads -10.691 LUFS; a peak of 1.0 reads plus zero.
    {"KnownValues",
     Measured(-23.04, -14.06, 0.1, 0.1, 1.0, 0.5),
     {{kCtrlTagLoudInIL, "-23.0"},
      {kCtrlTagLoudInML, "-10.7"},
      {kCtrlTagLoudInPK, "+0.0"},
      {kCtrlTagLoudOutIL, "-14.1"},
      {kCtrlTagLoudOutML, "-10.7"},
      {kCtrlTagLoudOutPK, "-6.0"},
      {kCtrlTagLoudDeltaIL, "+8.9"},
      {kCtrlTagLoudDeltaML, "+0.0"},
      {kCtrlTagLoudDeltaPK, "-6.0"}}},
    {"NonFinite",
     Measured(kNaN, -20.0, kInf, -1.0, kNaN, kInf),
     {{kCtrlTagLoudInIL, "---.- "},
      {kCtrlTagLoudInML, "---.- "},
      {kCtrlTagLoudInPK, "---.- "},
      {kCtrlTagLoudOutIL, "-20.0"},
      {kCtrlTagLoudOutML, "---.- "},
      {kCtrlTagLoudOutPK, "---.- "},
      {kCtrlTagLoudDeltaIL, "---.- "},
      {kCtrlTagLoudDeltaML, "---.- "},
      {kCtrlTagLoudDeltaPK, "---.- "}}},
    // One silent side: its own readouts and the peak difference show dashes.
    {"SilentOutput",
     Measured(-20.0, -141.0, 0.1, 0.0, 0.5, 0.0),
     {{kCtrlTagLoudInIL, "-20.0"},
      {kCtrlTagLoudInML, "-10.7"},
      {kCtrlTagLoudInPK, "-6.0"},
      {kCtrlTagLoudOutIL, "---.- "},
      {kCtrlTagLoudOutML, "---.- "},
      {kCtrlTagLoudOutPK, "---.- "},
      {kCtrlTagLoudDeltaIL, "-121.0"},
      {kCtrlTagLoudDeltaML, "-133.3"},
      {kCtrlTagLoudDeltaPK, "---.- "}}},
};

class Loudness : public ::testing::TestWithParam<LoudnessCase> {};

TEST_P(Loudness, GivesTheNineReadouts) {
  const LoudnessCase& c = GetParam();
  std::map<int, std::string> got;
  // Collecting into a map keyed by tag makes the equality fail on any missing or extra tag. A
  // duplicated tag would overwrite an earlier text.
  for (const Readout& readout : LoudnessReadouts(c.measured)) got[readout.tag] = readout.text;
  EXPECT_EQ(got, c.expected);
}

// gtest accepts only letters, digits and underscores in these names, so each case name must keep
// to them.
INSTANTIATE_TEST_SUITE_P(Measurements, Loudness, ::testing::ValuesIn(kLoudnessCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Scores, TakeTheLargerUnitOfAStageAndSumTheBands) {
  EngineReadouts readouts;
  readouts.clipScore[0][0].integrated = 0.01;
  readouts.clipScore[0][1].integrated = 0.02;
  for (int s = 1; s < 4; ++s) {
    readouts.saturationScore[static_cast<size_t>(s)][1].momentaryMax = 0.1 * s;
    readouts.clipScore[static_cast<size_t>(s)][0].integrated = 0.001;
  }
  readouts.saturationScore[2][0].momentary = kNaN;
  std::map<int, std::string> single, multi;
  for (const Readout& r : ScoreReadouts(readouts, 0)) single[r.tag] = r.text;
  for (const Readout& r : ScoreReadouts(readouts, 1)) multi[r.tag] = r.text;
  EXPECT_EQ(single[kCtrlTagClipScoreI], "20.0 ");
  EXPECT_EQ(single[kCtrlTagSatScoreM2], "0.0 ");
  EXPECT_EQ(multi[kCtrlTagClipScoreI], "3.0 ");
  EXPECT_EQ(multi[kCtrlTagSatScoreM2], "60.0 ");
  EXPECT_EQ(multi[kCtrlTagSatScoreM], "---.- ");
}

// The plug-in with its headless editor and the readout controls the layout attaches under their
// tags; blocks of a stereo sine or of silence played through it.
struct IdleReadouts : ::testing::Test {
  // Installed as the plug-in's host connection in SetUp and removed again in TearDown.
  ferrolith_test::MainThreadHost host;
  Ferrolith plug{iplug::InstanceInfo{}, MakeFerrolithEditor};
  ferrolith_test::EditorSession editor{plug};
  // Filled in SetUp with one text control per readout tag. Shown relies on every tag being
  // present.
  std::map<int, iplug::igraphics::ITextControl*> texts;
  displays::IVMeterControlOrv<2>* meterIn = nullptr;

  // The host connection, the processing reset and the editor opening come before any control
  // lookup, so the layout exists when the tags are searched. A fatal assertion here makes gtest
  // skip the test body, but TearDown still runs.
  void SetUp() override {
    plug.SetHostConnection(&host);
    plug.ResetProcessing();
    editor.Open();
    auto& g = editor.Graphics();
    const std::vector<int> tags = {kCtrlTagClipScoreI,  kCtrlTagClipScoreM,  kCtrlTagClipScoreM2, kCtrlTagSatScoreI,
                                   kCtrlTagSatScoreM,   kCtrlTagSatScoreM2,  kCtrlTagLoudInIL,    kCtrlTagLoudInML,
                                   kCtrlTagLoudInPK,    kCtrlTagLoudOutIL,   kCtrlTagLoudOutML,   kCtrlTagLoudOutPK,
                                   kCtrlTagLoudDeltaIL, kCtrlTagLoudDeltaML, kCtrlTagLoudDeltaPK};
    for (const int tag : tags) {
      // dynamic_cast yields null both when no control carries the tag and when it has another
      // type. One assertion therefore catches both cases.
      texts[tag] = dynamic_cast<iplug::igraphics::ITextControl*>(g.FindControlByTag(tag));
      ASSERT_NE(texts[tag], nullptr) << "the layout attaches a text under tag " << tag;
    }
    meterIn = dynamic_cast<displays::IVMeterControlOrv<2>*>(g.FindControlByTag(kCtrlTagMeterIn));
    ASSERT_NE(meterIn, nullptr);
  }
  // Undoes SetUp in reverse order: the editor closes while the host connection is still set.
  void TearDown() override {
    editor.Close();
    plug.SetHostConnection(nullptr);
  }

  // The time info is set once, so every block of one call shares the same transport state. The
  // frame count is truncated to whole blocks: at 48000 Hz, 0.5 s gives 24000 / 512 = 46 blocks.
  // The phase uses the absolute sample index, so the sine continues across block boundaries. Both
  // channels carry the same samples, and the output is discarded.
  void Play(double amplitude, double seconds, bool transportRunning) {
    iplug::ITimeInfo time;
    time.transportIsRunning = transportRunning;
    plug.SetTimeInfo(time);
    const int frames = 512;
    std::vector<double> left(frames), right(frames);
    double* in[2] = {left.data(), right.data()};
    std::vector<double> outL(frames), outR(frames);
    double* out[2] = {outL.data(), outR.data()};
    const int blocks = static_cast<int>(seconds * plug.GetSampleRate() / frames);
    for (int b = 0; b < blocks; ++b) {
      for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(b * frames + i) / plug.GetSampleRate();
        left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] = amplitude * std::sin(2.0 * M_PI * 1000.0 * t);
      }
      plug.ProcessAudioBlock(in, out, frames);
    }
  }
  // at() throws for a tag not collected in SetUp.
  std::string Shown(int tag) const { return texts.at(tag)->GetStr(); }
  // std::stod throws std::invalid_argument on the placeholder text, so call this only where a
  // number is expected. A leading plus, as in "+8.9", parses.
  double ShownNumber(int tag) const { return std::stod(Shown(tag)); }
  // Looked up on each call. Null when the layout has no such control or it has another type, so
  // callers assert on the result.
  displays::IVPeakLevelControlOrv<5, 1>* PeakDisplay() {
    return dynamic_cast<displays::IVPeakLevelControlOrv<5, 1>*>(
        editor.Graphics().FindControlByTag(kCtrlTagPeakDisplay));
  }
};

// Half a second of silence with the transport running, then one idle tick to publish the readouts.
// Both loudness differences show "+0.0" while the peak difference shows dashes. The input meter
// sits at the -144 dB floor.
TEST_F(IdleReadouts, SilenceShowsThePlaceholdersAndZeroScores) {
  Play(0.0, 0.5, true);
  editor.Idle();
  for (const int tag : {kCtrlTagLoudInIL, kCtrlTagLoudInML, kCtrlTagLoudInPK, kCtrlTagLoudOutIL, kCtrlTagLoudOutML,
                        kCtrlTagLoudOutPK, kCtrlTagLoudDeltaPK})
    EXPECT_EQ(Shown(tag), "---.- ") << tag;
  EXPECT_EQ(Shown(kCtrlTagLoudDeltaIL), "+0.0");
  EXPECT_EQ(Shown(kCtrlTagLoudDeltaML), "+0.0");
  for (const int tag : {kCtrlTagClipScoreI, kCtrlTagClipScoreM, kCtrlTagSatScoreI, kCtrlTagSatScoreM2})
    EXPECT_EQ(Shown(tag), "0.0 ") << tag;
  EXPECT_FLOAT_EQ(meterIn->LevelDB(0), -144.f);
}

// With the transport stopped, only the integrated readout stays empty; peak, momentary loudness
// and both meter channels already follow the sine.
TEST_F(IdleReadouts, AKnownSignalShowsItsLevelsAndAStoppedTransportNoIntegratedLoudness) {
  // A 1 kHz sine at half scale in both channels: peak -6.0 dBFS, loudness about -6.0 LUFS.
  Play(0.5, 1.0, false);
  editor.Idle();
  EXPECT_EQ(Shown(kCtrlTagLoudInIL), "---.- ") << "nothing integrated while the transport stands";
  EXPECT_EQ(Shown(kCtrlTagLoudInPK), "-6.0");
  EXPECT_NEAR(ShownNumber(kCtrlTagLoudInML), -6.0, 0.3);
  EXPECT_NEAR(meterIn->LevelDB(0), -6.0f, 0.5f);
  EXPECT_NEAR(meterIn->LevelDB(1), -6.0f, 0.5f);

  Play(0.5, 2.0, true);
  editor.Idle();
  EXPECT_NEAR(ShownNumber(kCtrlTagLoudInIL), -6.0, 0.3);
  EXPECT_EQ(Shown(kCtrlTagLoudInPK), "-6.0");
  // At default settings the output carries the same sine.
  EXPECT_NEAR(ShownNumber(kCtrlTagLoudDeltaIL), 0.0, 0.3);
  EXPECT_NEAR(ShownNumber(kCtrlTagLoudDeltaPK), 0.0, 0.3);
  EXPECT_EQ(Shown(kCtrlTagLoudDeltaIL)[0] == '+' || Shown(kCtrlTagLoudDeltaIL)[0] == '-', true);

  // No block is played after switching the animations off, yet the meter must read the floor
  // rather than the -6 dB it last showed.
  plug.SetParameterAndNotify(kDisableMeterAnimations, false, 1.0);
  editor.Idle();
  EXPECT_FLOAT_EQ(meterIn->LevelDB(0), -144.f) << "meters stand still when their animation is off";
}

TEST_F(IdleReadouts, WithoutAVersionServiceNoAutomaticCheckStarts) {
  // The test only holds when the update checker has no request address for the product, so it is
  // skipped otherwise. Two idle ticks follow enabling automatic checks.
  if (!CUpdateChecker().RequestAddress("Ferrolith").empty()) GTEST_SKIP() << "this build has a version service";
  plug.SetParameterAndNotify(kAutoUpdateCheck_mode, false, 1.0);
  editor.Idle();
  editor.Idle();
  EXPECT_FALSE(BackgroundUpdateCheck::Process().Started());
}

TEST_F(IdleReadouts, ThePeakDisplayTakesTheQueuedRecordsAndFollowsItsModes) {
  auto* peak = PeakDisplay();
  ASSERT_NE(peak, nullptr);
  // Speed value 6 selects infinite mode, and value 1 leaves it.
  plug.SetParameterAndNotify(kPeakDisplaySpeed_mode, false, 6.0);
  EXPECT_TRUE(peak->InfiniteMode());
  plug.SetParameterAndNotify(kPeakDisplaySpeed_mode, false, 1.0);
  EXPECT_FALSE(peak->InfiniteMode());

  Play(0.5, 0.5, true);
  editor.Idle();
  ASSERT_GT(peak->HistoryLength(), 0);
  float loudest = 0.f;
  // loudest starts at zero, so a history holding no records from the played blocks fails the
  // bound.
  for (int column = 0; column < peak->HistoryLength(); ++column) loudest = std::max(loudest, peak->Column(0, column));
  EXPECT_GT(loudest, 0.3f) << "the records of the blocks played reached the display";
}

TEST_F(IdleReadouts, TheShownClipDisplayFollowsALoadedClipFileWithoutANewLevel) {
  // Mode value 2 is the view that shows clip display 0, checked here as not hidden.
  plug.SetParameterAndNotify(kBigView_mode, false, 2.0);
  auto* display =
      dynamic_cast<displays::IVClipDisplayControlOrv*>(editor.Graphics().FindControlByTag(kCtrlTagClipDisplay0));
  ASSERT_NE(display, nullptr);
  ASSERT_FALSE(display->IsHidden());
  // Playing, idling and rendering once settles every pending redraw, so the draw count taken next
  // is a stable baseline.
  Play(0.0, 0.1, false);
  editor.Idle();
  editor.View().RenderDirty();
  const int draws = display->CurveLayerDraws();
  // A clip file of another curve type; its settings reach the display's evaluation only with the
  // blocks played after its parameters changed, and the silent input brings no new level.
  ClipResponseValues values = CurrentClipResponse(plug, ClipStageBase(0));
  // Toggling between 0 and 2 guarantees that the written file differs from the current response.
  values[0] = values[0] == 0.0 ? 2.0 : 0.0;
  const std::string path = ::testing::TempDir() + "/follow-curve.clp";
  ASSERT_TRUE(WriteClipResponseFile(path, values));
  ASSERT_TRUE(plug.LoadClipResponseFile(0, path));
  // This tick and render consume the redraws caused by the parameter change itself. The curve must
  // then change only after the next silent blocks.
  editor.Idle();
  editor.View().RenderDirty();
  Play(0.0, 0.1, false);
  editor.Idle();
  EXPECT_TRUE(editor.View().RenderDirty());
  EXPECT_GT(display->CurveLayerDraws(), draws);
  const int drawn = display->CurveLayerDraws();
  editor.Idle();
  editor.View().RenderDirty();
  EXPECT_EQ(display->CurveLayerDraws(), drawn) << "an unchanged curve is not drawn again";
}

TEST_F(IdleReadouts, NothingChangingLeavesNothingToRedraw) {
  auto* peak = PeakDisplay();
  ASSERT_NE(peak, nullptr);
  // Switching to view 1 and back to 0 gives a mode update, after which the first tick and render
  // clear the resulting redraws.
  plug.SetParameterAndNotify(kBigView_mode, false, 1.0); // a mode update, as the layout ends with
  plug.SetParameterAndNotify(kBigView_mode, false, 0.0);
  Play(0.0, 0.2, false);
  editor.Idle();
  editor.View().RenderDirty();
  // The transport stands and the input is silent: the next ticks find nothing to draw.
  for (int tick = 0; tick < 3; ++tick) {
    editor.Idle();
    iplug::igraphics::IRECT dirty;
    // On failure, the message prints the dirty rectangle so the control that still asks for
    // drawing can be found.
    EXPECT_FALSE(editor.Graphics().IsDirty(dirty))
        << "tick " << tick << ": " << dirty.L << " " << dirty.T << " " << dirty.R << " " << dirty.B;
  }
}

} // namespace

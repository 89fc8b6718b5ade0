/*
 * Builds a real instance and checks the parameters it declares: their count, default texts, names,
 * groups and units, display and parsing of values, the crossover curve, and which ones the host
 * may automate. It also checks how a host's change to a parameter it may not automate is routed to
 * the settings mirrors, and the layout of ParamKeyTable. ParamFixture gives each test a fresh
 * instance; Display reads a parameter's current text.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>
#include <string>

#include "Ferrolith.h"
#include "ParamIds.h"
#include "ParamKeyTable.h"

using namespace ferrolith;

namespace {

struct ParamFixture : ::testing::Test {
  Ferrolith plug{iplug::InstanceInfo{}};
  // Reads the text of the parameter's current value, which right after construction is its
  // default.
  std::string Display(int idx) { return plug.GetParam(idx)->GetDisplay(); }
};

TEST_F(ParamFixture, DeclaresAllParametersWithTheirDefaultTexts) {
  // Must stay equal to kParamCount, which the automation check loops over.
  ASSERT_EQ(plug.NParams(), 150);
  struct Case {
    int idx;
    const char* text;
  };
  const Case cases[] = {
      {kOSMode, "Off"},
      {kOSOfflineMode, "1:1"},
      {kDeltaClip_mode, "On"},
      {kDAWSync_mode, "On"},
      {kPeakDisplayScale_mode, "-48dB"},
      {kPeakDisplaySpeed_mode, "10ms"},
      {kBypass_mode, "Off"},
      {kDelta_mode, "Off"},
      {kGUIScale, "1.00"},
      {kMB0CrossOverFreq, "200"},
      {kMB1CrossOverFreq, "3000"},
      {kMBFilterSlope_mode, "24 dB/Oct"},
      {kBigView_mode, "Peak"},
      {kClip0SatType, "Tube clean"},
  };
  for (const auto& c : cases) EXPECT_EQ(Display(c.idx), c.text) << "parameter " << c.idx;
  for (int stage = 0; stage < kNumClipStages; ++stage) {
    // ClipParamIdx picks a parameter by stage and offset within the stage, so each stage's switch
    // and mix are checked the same way.
    EXPECT_EQ(Display(ClipParamIdx(stage, kClipActiveOffset)), "On");
    EXPECT_EQ(Display(ClipParamIdx(stage, kClipMixOffset)), "Wet");
  }
}

TEST_F(ParamFixture, NamesGroupsAndUnitsOfStageParameters) {
  // Offset 23 of stage 2 is that stage's saturation drive.
  const iplug::IParam* p = plug.GetParam(ClipParamIdx(2, 23));
  EXPECT_STREQ(p->GetName(), "Clip2 sat drive");
  EXPECT_STREQ(p->GetGroup(), "Clip2");
  EXPECT_STREQ(p->GetLabel(), "%");
  EXPECT_STREQ(plug.GetParam(kSmartSilence_mode)->GetName(), "Smart silence processing mode");
  EXPECT_STREQ(plug.GetParam(kClip0Ceiling_dBFS)->GetLabel(), "dBFS");
  // Offline oversampling offers one more step than the live oversampling mode.
  EXPECT_EQ(plug.GetParam(kOSOfflineMode)->NSteps(), 9);
  EXPECT_EQ(plug.GetParam(kOSMode)->NSteps(), 8);
}

TEST_F(ParamFixture, SignedDisplayAndMixTexts) {
  iplug::IParam* vol = plug.GetParam(kClip0InputVolume_dB);
  // Positive values carry an explicit plus sign, zero carries none, and two decimals are shown.
  EXPECT_EQ(vol->GetDisplay(3.0), "+3.00");
  EXPECT_EQ(vol->GetDisplay(-6.0), "-6.00");
  EXPECT_EQ(vol->GetDisplay(0.0), "0.00");
  iplug::IParam* mix = plug.GetParam(kClip0Mix_pct);
  // Only the exact ends read as words; values just inside them show one decimal.
  EXPECT_EQ(mix->GetDisplay(0.0), "Dry");
  EXPECT_EQ(mix->GetDisplay(0.1), "0.1");
  EXPECT_EQ(mix->GetDisplay(99.9), "99.9");
  EXPECT_EQ(mix->GetDisplay(100.0), "Wet");
}

TEST_F(ParamFixture, CrossoverFrequenciesFollowAFourthPowerCurve) {
  const iplug::IParam* f = plug.GetParam(kMB0CrossOverFreq);
  // Plain values follow f = 10 + 19990 * n^4; at n = 0.5 that is 10 + 19990 / 16 = 1259.375,
  // displayed as "1259".
  EXPECT_NEAR(f->FromNormalized(0.5), 10.0 + 19990.0 / 16.0, 1e-9);
  EXPECT_EQ(f->GetDisplay(f->FromNormalized(0.5)), "1259");
  // At n = 0.25 the fourth power gives 1/256, so f is about 88.1.
  EXPECT_NEAR(f->FromNormalized(0.25), 10.0 + 19990.0 / 256.0, 1e-9);
  // The normalised default inverts the curve: 200 gives n = (190 / 19990)^0.25, and 3000 gives
  // (2990 / 19990)^0.25.
  EXPECT_NEAR(f->GetDefault(true), std::pow(190.0 / 19990.0, 0.25), 1e-12);
  EXPECT_NEAR(plug.GetParam(kMB1CrossOverFreq)->GetDefault(true), std::pow(2990.0 / 19990.0, 0.25), 1e-12);
}

TEST_F(ParamFixture, OnlyProcessingParametersAreAutomatable) {
  // Indices 0 to 6, 12 to 14, 18, 20 and 141 to 149 are the 21 parameters the host may not
  // automate.
  const std::set<int> notAutomatable = {0,  1,   2,   3,   4,   5,   6,   12,  13,  14, 18,
                                        20, 141, 142, 143, 144, 145, 146, 147, 148, 149};
  for (int i = 0; i < kParamCount; ++i)
    EXPECT_EQ(plug.GetParam(i)->GetCanAutomate(), !notAutomatable.count(i)) << "parameter " << i;
}

// A host that offers every parameter (a generic editor) may change one it cannot automate: a
// change that shapes the sound is taken, one of the editor's own is left to the editor.
TEST_F(ParamFixture, HostChangesOfNonAutomatableParametersReachOnlyTheSoundsMirrors) {
  // Oversampling, though not automatable, shapes the sound, so a host change reaches the mirror.
  plug.GetParam(kOSMode)->Set(3);
  plug.OnParameterChange(kOSMode, iplug::kHost, 0);
  EXPECT_EQ(plug.Settings().osMode, 3);
  plug.GetParam(kInfoView_mode)->Set(1);
  // A view mode belongs to the editor: a host change leaves the mirror at 0, while the same change
  // from the editor sets it to 1.
  plug.OnParameterChange(kInfoView_mode, iplug::kHost, 0);
  EXPECT_EQ(plug.Settings().infoViewMode, 0);
  plug.OnParameterChange(kInfoView_mode, iplug::kUI, -1);
  EXPECT_EQ(plug.Settings().infoViewMode, 1);
  // An automatable stage parameter reaches its stage record when the host changes it.
  plug.GetParam(kClip0InputVolume_dB)->Set(4.5);
  plug.OnParameterChange(kClip0InputVolume_dB, iplug::kHost, 0);
  EXPECT_DOUBLE_EQ(plug.Settings().clipStage[0].inputVolume_dB, 4.5);
}

TEST(ParamKeyTable, ListsTheSwappableParametersOnce) {
  auto table = ParamKeyTable();
  // kParamKeyCount entries plus a final sentinel whose paramIndex is -1.
  ASSERT_EQ(table.size(), static_cast<size_t>(kParamKeyCount + 1));
  EXPECT_EQ(table.back().paramIndex, -1);
  EXPECT_STREQ(table[0].key, "kOSMode");
  EXPECT_STREQ(table[1].key, "kOSOfflineMode");
  // Two leading entries, 30 for stage 0, then entry 12 of stage 1; it lands on offset 14, so two
  // earlier offsets of stage 1 have no key entry.
  EXPECT_STREQ(table[2 + 30 + 12].key, "kClip1AdvancedD_pct");
  EXPECT_EQ(table[2 + 30 + 12].paramIndex, ClipParamIdx(1, 14));
  EXPECT_STREQ(table[131].key, "kMBLP_mode");
  std::set<int> seen;
  // No parameter is listed twice among the real entries.
  for (int i = 0; i < kParamKeyCount; ++i) EXPECT_TRUE(seen.insert(table[static_cast<size_t>(i)].paramIndex).second);
  // These indices are left out of the key table altogether.
  for (int left : {0, 1, 2, 3, 6, 7, 11, 12, 13, 141, 145, 149}) EXPECT_FALSE(seen.count(left)) << left;
  // Double parameters carry a decimal format, list parameters "%d".
  EXPECT_STREQ(table[3].format, "%.03lf");
  EXPECT_STREQ(table[2].format, "%d");
}

} // namespace

TEST_F(ParamFixture, ListTextsAreReadIgnoringCaseAndUnknownTextIsRefused) {
  // Every text of every list reads back as its own value, in any case; no two texts of a list
  // differ by case alone.
  for (int idx = 0; idx < plug.NParams(); ++idx) {
    const iplug::IParam& param = *plug.GetParam(idx);
    if (!param.IsList()) continue;
    for (int i = 0; i < param.NDisplayTexts(); ++i) {
      // Preset to -1 so a parse that leaves the value untouched is caught.
      double expected = -1.0;
      std::string text = param.GetDisplayTextAtIdx(i, &expected);
      for (std::string variant : {text, " " + text + " "}) {
        // Even positions are lower-cased and odd ones upper-cased, so both cases are read across
        // each list, plain and padded with spaces.
        for (char& c : variant) c = static_cast<char>(i % 2 ? std::toupper(c) : std::tolower(c));
        double value = -1.0;
        EXPECT_TRUE(param.StringToValue(variant.c_str(), &value)) << param.GetName() << " '" << variant << "'";
        EXPECT_EQ(value, expected) << param.GetName() << " '" << variant << "'";
      }
    }
  }

  // Names false for refused rows; their value column is never checked.
  constexpr bool kRefused = false;
  struct Case {
    int idx;
    const char* text;
    bool read;
    double value;
  };
  const Case cases[] = {
      // Texts that read as numbers make a bare number ambiguous: only the texts are taken.
      {kOSMode, "2x", true, 1},
      {kOSMode, "256X", true, 8},
      {kOSMode, "off", true, 0},
      {kOSMode, "1x", kRefused, 0},
      {kOSMode, "1", kRefused, 0},
      {kOSMode, "3x", kRefused, 0},
      {kOSMode, "512x", kRefused, 0},
      {kOSMode, "3", kRefused, 0},
      {kOSMode, "", kRefused, 0},
      {kOSOfflineMode, "1:1", true, 0},
      {kOSOfflineMode, "OFF", true, 1},
      {kOSOfflineMode, "2", kRefused, 0},
      // A list of words takes a whole number within its range as the position.
      {kBypass_mode, "on", true, 1},
      {kBypass_mode, "1", true, 1},
      {kBypass_mode, "+0", true, 0},
      {kBypass_mode, " 0 ", true, 0},
      {kBypass_mode, "2", kRefused, 0},
      {kBypass_mode, "-1", kRefused, 0},
      {kBypass_mode, "1.0", kRefused, 0},
      {kBypass_mode, "1x", kRefused, 0},
      {kBypass_mode, "yes", kRefused, 0},
      {kBigView_mode, "spectrum", true, 1},
      // Other parameters keep reading numbers, and a value's word as that value.
      {kClip0Ceiling_dBFS, "-3", true, -3},
      {ClipParamIdx(0, kClipMixOffset), "dry", true, 0},
  };
  for (const Case& c : cases) {
    const iplug::IParam& param = *plug.GetParam(c.idx);
    double value = -1.0;
    EXPECT_EQ(param.StringToValue(c.text, &value), c.read) << param.GetName() << " '" << c.text << "'";
    // The value is compared only when the text was read.
    if (c.read) {
      EXPECT_EQ(value, c.value) << param.GetName() << " '" << c.text << "'";
    }
  }
}

// Every control of every region attached with its parameter, tag, group, rectangle and
// tooltip, read back from the editor a real plug-in opens.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "ControlTag.h"
#include "IBClickButtonControlOrv.h"
#include "IBRadioButtonsControlN.h"
#include "IBSwitchControlOrv.h"
#include "IBasicControls.h"
#include "IGraphics.h"
#include "IVClipDisplayControlOrv.h"
#include "IVKnobControlSVGOrv.h"
#include "IVMenuButtonControlOrv.h"
#include "IVMeterControlOrv.h"
#include "IVPanelControlOrv.h"
#include "IVParameterControlOrv.h"
#include "IVPeakLevelControlOrv.h"
#include "IVSliderSVGControlOrv.h"
#include "IVSpectrumExtControlMBOrv.h"
#include "ParamIds.h"
#include "Regions.h"
#include "RegionsEditor.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace {

using iplug::igraphics::IControl;
using iplug::igraphics::IRECT;

// True for T and for any class derived from T, since it tests a dynamic_cast.
template <class T>
bool Is(const IControl* c) {
  return dynamic_cast<const T*>(c) != nullptr;
}
using KindCheck = bool (*)(const IControl*);
// Kind checks are stored as plain function pointers, so a table row can hold one or leave it null
// to skip the check.
const KindCheck kSwitch = Is<IBSwitchControlOrv>;
const KindCheck kKnob = Is<IVKnobControlSVGOrv>;
const KindCheck kMenu = Is<IVMenuButtonControlOrv>;
const KindCheck kSlider = Is<IVSliderSVGControlOrv>;
const KindCheck kValueBox = Is<IVParameterControlOrv>;
const KindCheck kRange = Is<IVParameterControlRangeOrv>;
const KindCheck kRadio = Is<IBRadioButtonsControlN<3>>;
const KindCheck kMeter = Is<displays::IVMeterControlOrv<2>>;

// Passed to editor.RegionControls as its region number, so kMain is 4, the same number the readout
// tests use for the main knobs and views.
enum Region { kHeader, kUpper, kStrip, kStages, kMain };

// A control bound to a parameter. An empty rectangle is checked elsewhere.
struct Bound {
  Region region;
  int param;
  // Compared with the control's group; an empty string expects a control whose group is empty.
  const char* group;
  // An empty rectangle leaves the position unchecked, as for the multiband switch, which is fitted
  // to its picture.
  IRECT rect;
  // Null skips the kind check.
  KindCheck kind;
  // Null expects an empty tooltip.
  const char* tooltip;
  // -1 expects an untagged control; meters and clip displays give their tags.
  int tag = -1;
};

// Keeps a composed group name alive for the table.
const char* Keep(std::string name) {
  // A deque never moves existing elements on emplace_back, so each returned c_str stays valid for
  // the rest of the run; repeated names are simply stored again.
  static std::deque<std::string> names;
  return names.emplace_back(std::move(name)).c_str();
}

// StageGroup(2, "Monoclip") gives "Clip2Monoclip".
const char* StageGroup(int stage, const char* suffix) { return Keep("Clip" + std::to_string(stage) + suffix); }

// Fixed rows for the header, upper, strip, stage and main regions come first, then rows built for
// each band and each clip stage from their parameter offsets.
std::vector<Bound> ExpectedBoundControls() {
  std::vector<Bound> rows = {
      {kHeader,
       kParamAB,
       "",
       {180, 8, 214, 33},
       kSwitch,
       "The A/B button switches between the two plugin states the A and B.\nCompare two different plugin states A and "
       "B without having to save a preset."},
      {kHeader, kEnableMultiBand, "", {}, kSwitch, nullptr},
      {kUpper,
       kPeakDisplayScale_mode,
       "MeterIn",
       {29.2f, 60, 102.8f, 486.667f},
       kMeter,
       "Input meter",
       kCtrlTagMeterIn},
      {kUpper,
       kPeakDisplayScale_mode,
       "MeterOut",
       {857.2f, 60, 930.8f, 486.667f},
       kMeter,
       "Output meter",
       kCtrlTagMeterOut},
      {kUpper,
       kPeakDisplayPause_mode,
       "PeakDisplay",
       {450.427f, 429.52f, 475.973f, 455.067f},
       kSwitch,
       "Display pause"},
      {kUpper, kPeakDisplaySpeed_mode, "PeakDisplay", {501.28f, 419.765f, 588.32f, 457.312f}, kMenu, "Display speed"},
      {kUpper, kPeakDisplayScale_mode, "PeakDisplay", {610.08f, 419.765f, 697.12f, 457.312f}, kMenu, "Display scale"},
      {kUpper, kBigView_mode, "", {296, 60, 386, 85}, kRadio, "Switch peak/spectrum/clip response view"},
      {kStrip, kActiveBand, "MultiBand", {20, 495.2f, 766.222f, 520.8f}, kRadio, "Band select"},
      {kStrip, kMBLP_mode, "MultiBand", {26.16f, 497.2f, 47.76f, 518.8f}, kSwitch, "Multiband linear phase mode"},
      {kStrip,
       kMBFilterSlope_mode,
       "MultiBand",
       {60.079f, 497.2f, 81.679f, 518.8f},
       kSwitch,
       "Multiband filter slope 24/48 dB"},
      {kStrip, kMB0CrossOverFreq, "MultiBand", {264.426f, 499.04f, 318.281f, 516.96f}, kRange, "Crossover frequency"},
      {kStrip, kMB1CrossOverFreq, "MultiBand", {501.861f, 499.04f, 555.715f, 516.96f}, kRange, "Crossover frequency"},
      {kStrip,
       kMonitor_mode,
       "",
       {758, 499.176f, 775.647f, 516.823f},
       kSwitch,
       "Output monitoring: listen to processed channel only"},
      {kStrip,
       kDelta_mode,
       "Delta",
       {779.647f, 499.176f, 797.294f, 516.823f},
       kSwitch,
       "Delta: listen to output minus input signal"},
      {kStrip, kDCBlock_mode, "", {812.118f, 499.176f, 829.765f, 516.823f}, kSwitch, "DC block"},
      {kStrip, kFinisher_Mode, "Finisher", {833.765f, 499.176f, 851.412f, 516.823f}, kSwitch, "Final ceil"},
      {kStrip,
       kBypass_mode,
       "",
       {866.235f, 499.176f, 883.882f, 516.823f},
       kSwitch,
       "Bypasses processing, the input signal is output-volume-compensated"},
      {kStrip, kDAWSync_mode, "", {898.706f, 499.176f, 916.353f, 516.823f}, kSwitch, "Sync measurement to DAW start"},
      {kStages, kOSMode, "", {24, 533.333f, 89.6f, 576.533f}, kMenu, "Oversampling"},
      {kStages, kClip0OutputVolume_dB, "Clip0", {651.6f, 580.844f, 713.2f, 699.689f}, kKnob, "Output volume"},
      {kMain, kMBOutputVolume_dB, "MBFinalVol", {644.24f, 535.333f, 720.56f, 617.2f}, kKnob, "Main output volume"},
      {kMain, kMBCeil_dBFS, "MBFinalCeil", {644.24f, 620.667f, 720.56f, 702.533f}, kKnob, "Main final ceil"},
      {kMain,
       kInfoView_mode,
       "",
       {899.2f, 529.333f, 939.2f, 549.333f},
       kSwitch,
       "Switch loudness and clip/sat info view"},
  };
  // Each band's switches and value box sit this distance to the right of the previous band's.
  const float bandStep = 237.434f;
  for (int band = 0; band < 3; ++band) {
    // Band parameters step by 30 per band: band 0 has Active at 51, Solo at 79, Mute at 80 and
    // Output volume at 54, while band 2 has them at 111, 139, 140 and 114.
    const int b = 30 * (band + 1);
    // Band 2 shifts by 474.868, so its Active switch starts at 568.706.
    const float dx = bandStep * static_cast<float>(band);
    rows.push_back({kStrip, b + 21, "MultiBand", {93.838f + dx, 500.624f, 108.59f + dx, 515.376f}, kSwitch, "Active"});
    rows.push_back({kStrip, b + 49, "MultiBand", {150.093f + dx, 500.624f, 164.844f + dx, 515.376f}, kSwitch, "Solo"});
    rows.push_back({kStrip, b + 50, "MultiBand", {168.844f + dx, 500.624f, 183.596f + dx, 515.376f}, kSwitch, "Mute"});
    rows.push_back(
        {kStrip, b + 24, "MultiBand", {196.588f + dx, 499.04f, 250.442f + dx, 516.96f}, kValueBox, "Output volume"});
  }
  for (int s = 0; s < 4; ++s) {
    // Stage parameters are 30 apart starting from 0: stage 1's mono ceiling is 59 and its mix is
    // 78.
    const int b = 30 * s;
    const char* stage = StageGroup(s, "");
    const char* mono = StageGroup(s, "Monoclip");
    const char* dual = StageGroup(s, "Dualclip");
    const char* ceilN = StageGroup(s, "Dualclipceil");
    const char* tone = StageGroup(s, "Dualcliptone");
    const char* toneN = StageGroup(s, "Dualcliptonen");
    // Stage 0's mix knob has its own rectangle; stages 1 to 3 share one.
    const IRECT mix = s == 0 ? IRECT(578, 580.844f, 639.6f, 699.689f) : IRECT(570.64f, 535.333f, 646.96f, 617.2f);
    const char* display = Keep("BigSatClipDisplay" + std::to_string(s));
    // A parameter may appear more than once, as the mono and dual ceilings both do on b + 29. The
    // group tells such rows apart, so each still matches one control.
    for (const Bound& row : std::vector<Bound>{
             {kUpper, b + 29, mono, {158, 60, 250, 486.667f}, kSlider, "Ceiling"},
             {kUpper, b + 29, dual, {112, 60, 204, 486.667f}, kSlider, "Ceiling positive"},
             {kUpper, b + 36, ceilN, {204, 60, 296, 486.667f}, kSlider, "Ceiling negative"},
             {kUpper, b + 27, dual, {195.579f, 58.316f, 212.421f, 75.158f}, kSwitch, "Link P/N ceiling"},
             {kUpper,
              b + 25,
              display,
              {300, 85.6f, 844, 461.067f},
              Is<displays::IVClipDisplayControlOrv>,
              "Clip response display.",
              kCtrlTagClipDisplay0 + s},
             {kStages, b + 22, stage, {97.6f, 533.333f, 163.2f, 576.533f}, kMenu, "Processing mode"},
             {kStages, b + 23, stage, {62.8f, 580.844f, 124.4f, 699.689f}, kKnob, "Input volume"},
             {kStages, b + 46, stage, {239.28f, 533.333f, 315.92f, 576.533f}, kMenu, "Saturation type"},
             {kStages, b + 44, stage, {210, 580.844f, 271.6f, 699.689f}, kKnob, "Saturation drive"},
             {kStages, b + 45, stage, {204.16f, 580.269f, 218.912f, 595.02f}, kSwitch, "Saturation off/on"},
             {kStages, b + 43, stage, {283.6f, 580.844f, 345.2f, 699.689f}, kKnob, "Saturation feedback"},
             {kStages, b + 25, stage, {428.8f, 533.333f, 494.4f, 576.533f}, kMenu, "Clip mode"},
             {kStages, b + 30, mono, {430.8f, 580.844f, 492.4f, 699.689f}, kKnob, "Clip tone"},
             {kStages, b + 30, dual, {394, 580.844f, 455.6f, 699.689f}, kKnob, "Clip tone positive"},
             {kStages, b + 37, toneN, {467.6f, 580.844f, 529.2f, 699.689f}, kKnob, "Clip tone negative"},
             {kStages, b + 31, mono, {426.8f, 580.269f, 441.552f, 595.02f}, kSwitch, "Clip off/on"},
             {kStages, b + 31, dual, {384.48f, 580.269f, 399.232f, 595.02f}, kSwitch, "Clip positive off/on"},
             {kStages, b + 38, toneN, {523.969f, 580.269f, 538.72f, 595.02f}, kSwitch, "Clip negative off/on"},
             {kStages, b + 28, tone, {453.179f, 580.533f, 470.021f, 597.375f}, kSwitch, "Link P/N tone"},
             {kStages,
              b + 47,
              stage,
              {498.297f, 551.16f, 515.326f, 568.188f},
              kSwitch,
              "Unity gain: reduces output signal by the input volume to listen at equal loudness"},
             {kStages, b + 26, stage, {519.326f, 551.16f, 536.354f, 568.188f}, kSwitch, "Dual clip mode"},
             {kStages, b + 48, stage, mix, kKnob, "Mix"},
         })
      rows.push_back(row);
  }
  return rows;
}

bool Near(const IRECT& a, const IRECT& b) {
  // Each edge must differ by less than 0.002, which absorbs float rounding while still telling
  // apart rectangles that differ in the third decimal.
  constexpr float kTolerance = 0.002f;
  return std::fabs(a.L - b.L) < kTolerance && std::fabs(a.T - b.T) < kTolerance && std::fabs(a.R - b.R) < kTolerance &&
         std::fabs(a.B - b.B) < kTolerance;
}

// Each test gets a freshly built editor.
struct RegionControls : ::testing::Test {
  ferrolith_test::RegionsEditor editor;
};

// Checks each expected row against the region it names, then that no other bound control exists.
TEST_F(RegionControls, EveryBoundControlHasItsParameterGroupRectangleKindAndTooltip) {
  const std::vector<Bound> expected = ExpectedBoundControls();
  for (const Bound& row : expected) {
    // A null group is compared as an empty one.
    const std::string group = row.group ? row.group : "";
    SCOPED_TRACE("parameter " + std::to_string(row.param) + " group \"" + group + "\"");
    std::vector<IControl*> found;
    // Matches on parameter, group and tag, and on the rectangle only when the row gives one.
    for (IControl* c : editor.RegionControls(row.region))
      if (c->GetParamIdx() == row.param && c->GetGroup() == group && c->GetTag() == row.tag &&
          (row.rect.Empty() || Near(c->GetRECT(), row.rect)))
        found.push_back(c);
    // Exactly one control per row is required: none means it is missing or misplaced, and two mean
    // the row is ambiguous or a control is duplicated.
    ASSERT_EQ(found.size(), 1u);
    if (row.kind) {
      EXPECT_TRUE(row.kind(found[0]));
    }
    EXPECT_EQ(found[0]->GetTooltip(), row.tooltip ? row.tooltip : "");
  }
  // Nothing else of the regions is bound to a parameter.
  int bound = 0;
  // Counting bound controls across all regions and comparing the total with the row count catches
  // any bound control that no row describes.
  for (IControl* c : editor.AllRegionControls())
    if (c->GetParamIdx() >= 0) ++bound;
  EXPECT_EQ(bound, static_cast<int>(expected.size()));
}

// The kind of each control suits the parameter it shows: a switch flips between two values, a
// menu lists one display text per value, three radio buttons pick one of three values, and knobs,
// sliders and value boxes turn continuous values.
TEST_F(RegionControls, EachControlKindSuitsItsParameter) {
  int checked = 0;
  for (IControl* c : editor.AllRegionControls()) {
    const int index = c->GetParamIdx();
    // Meters and clip displays carry a parameter but are left out of the kind rules.
    if (index < 0 || Is<displays::IVMeterControlOrv<2>>(c) || Is<displays::IVClipDisplayControlOrv>(c)) continue;
    const iplug::IParam& param = *editor.Plug().GetParam(index);
    SCOPED_TRACE(std::string("parameter ") + param.GetName());
    if (kSwitch(c)) {
      // A range of 1, such as 0 to 1, gives two values.
      EXPECT_DOUBLE_EQ(param.GetRange(), 1.0);
    } else if (kMenu(c)) {
      // A menu over 0 to 3 must offer 4 display texts, and no menu may have fewer than two.
      EXPECT_EQ(param.NDisplayTexts(), static_cast<int>(param.GetRange()) + 1);
      EXPECT_GE(param.NDisplayTexts(), 2);
    } else if (kRadio(c)) {
      // A range of 2 gives three values, one per button.
      EXPECT_DOUBLE_EQ(param.GetRange(), 2.0);
    } else {
      // Anything else must be a knob, slider or value box on a double parameter.
      EXPECT_TRUE(kKnob(c) || kSlider(c) || kValueBox(c));
      EXPECT_EQ(param.Type(), iplug::IParam::kTypeDouble);
    }
    ++checked;
  }
  // Guards against the loop passing vacuously when few controls are found.
  EXPECT_GT(checked, 100);
}

// Controls that share a place are drawn in attachment order, later ones on top and taking the
// clicks: the view buttons over the titles, the band select under the strip's own controls, the
// frame panel under the views, the information switch over both views' title row.
TEST_F(RegionControls, OverlappingControlsLieInTheirOrder) {
  // Returns the index of the first match, or of the last match when last is true, and -1 when
  // nothing matches.
  const auto indexWhere = [](const std::vector<IControl*>& controls, auto&& predicate, bool last) {
    int found = -1;
    for (int i = 0; i < static_cast<int>(controls.size()); ++i)
      if (predicate(controls[static_cast<size_t>(i)]) && (last || found < 0)) found = i;
    return found;
  };
  const auto isTitle = [](const IControl* c) {
    auto* t = dynamic_cast<const iplug::igraphics::ITextControl*>(c);
    return t && (t->GetStr() == "PEAK" || t->GetStr() == "SPECTRUM" || t->GetStr() == "CLIP RESPONSE");
  };
  // Relies on every display tag being at or above kCtrlTagPeakDisplay.
  const auto isDisplay = [](const IControl* c) { return c->GetTag() >= kCtrlTagPeakDisplay; };
  const auto isPanel = [](const IControl* c) { return Is<IVPanelControlOrv>(c); };
  // Builds a predicate for one parameter index.
  const auto isParam = [](int index) { return [index](const IControl* c) { return c->GetParamIdx() == index; }; };
  // Strip controls are the bound ones other than the band select radio.
  const auto isStripControl = [](const IControl* c) { return c->GetParamIdx() >= 0 && !kRadio(c); };

  const std::vector<IControl*> upper = editor.RegionControls(kUpper);
  // The view radio is attached after the last title, so it is drawn over the titles and takes
  // their clicks.
  EXPECT_GT(indexWhere(upper, isParam(kBigView_mode), false), indexWhere(upper, isTitle, true));
  // The first panel comes before the first display, so the frame lies beneath the views.
  EXPECT_LT(indexWhere(upper, isPanel, false), indexWhere(upper, isDisplay, false));

  const std::vector<IControl*> strip = editor.RegionControls(kStrip);
  const int bandSelect = indexWhere(strip, isParam(kActiveBand), false);
  // The band select lies above every panel yet below the first of the strip's own controls.
  EXPECT_GT(bandSelect, indexWhere(strip, isPanel, true));
  EXPECT_LT(bandSelect, indexWhere(strip, isStripControl, false));

  const std::vector<IControl*> main = editor.RegionControls(kMain);
  // The information switch must be the last control of the main region.
  EXPECT_EQ(indexWhere(main, isParam(kInfoView_mode), false), static_cast<int>(main.size()) - 1);
}

// A knob's caption shares its line with the power switches (and in dual mode the link switch):
// it keeps clear of every switch shown with it.
TEST_F(RegionControls, KnobCaptionsKeepClearOfTheSwitchesBesideThem) {
  const std::vector<IControl*> stages = editor.RegionControls(kStages);
  // Single-clip and dual-clip controls are never shown together.
  const auto shownTogether = [](const IControl* a, const IControl* b) {
    // Group names containing "Dualclip" include the ceil and tone groups, so those count as dual
    // too.
    const auto mono = [](const IControl* c) { return c->GetGroup().find("Monoclip") != std::string::npos; };
    const auto dual = [](const IControl* c) { return c->GetGroup().find("Dualclip") != std::string::npos; };
    return !(mono(a) && dual(b)) && !(dual(a) && mono(b));
  };
  int checked = 0;
  for (const IControl* c : stages) {
    const auto* knob = dynamic_cast<const IVKnobControlSVGOrv*>(c);
    // Knobs without a caption area have nothing that could collide.
    if (!knob || !knob->GetLabelRect().HasArea()) continue;
    const IRECT caption = knob->GetLabelRect();
    for (const IControl* other : stages) {
      if (!kSwitch(other) || !shownTogether(c, other)) continue;
      // Padding by one point makes a switch that merely touches the caption, or comes within a
      // point of it, fail too.
      const IRECT near = caption.GetPadded(1.f);
      EXPECT_FALSE(near.Intersect(other->GetRECT()).HasArea())
          << knob->GetLabelStr() << " (" << c->GetGroup() << ") runs into the switch at " << other->GetRECT().L << ", "
          << other->GetRECT().T;
      ++checked;
    }
  }
  // Proves that at least one caption and switch pair was compared.
  EXPECT_GT(checked, 0);
}

struct Tagged {
  int tag;
  const char* group;
  KindCheck kind;
  const char* tooltip;
  // Only readouts give one; it is checked against the control's text.
  const char* text = nullptr; // a readout's placeholder
};

TEST_F(RegionControls, EveryTaggedControlIsFoundByItsTagInItsGroup) {
  const KindCheck text = Is<iplug::igraphics::ITextControl>;
  // Unlike in Bound, a null tooltip here skips the check rather than expecting an empty one.
  const std::vector<Tagged> expected = {
      {kCtrlTagPluginMenu, "", nullptr, "Plugin menu"},
      {kCtrlTagPresetMenu, "", nullptr, "Preset menu"},
      {kCtrlTagUpdateIcon, "", nullptr, "Click to check for update"},
      {kCtrlTagClipScoreI, "ScoreView", text, "", "999.9"},
      {kCtrlTagClipScoreM, "ScoreView", text, "", "999.9"},
      {kCtrlTagClipScoreM2, "ScoreView", text, "", "999.9"},
      {kCtrlTagSatScoreI, "ScoreView", text, "", "99.0"},
      {kCtrlTagSatScoreM, "ScoreView", text, "", "99.0"},
      {kCtrlTagSatScoreM2, "ScoreView", text, "", "99.0"},
      {kCtrlTagLoudInIL, "LoudnessView", text, "", "-144.0"},
      {kCtrlTagLoudInML, "LoudnessView", text, "", "-144.0"},
      {kCtrlTagLoudInPK, "LoudnessView", text, "", "-144.0"},
      {kCtrlTagLoudOutIL, "LoudnessView", text, "", "-144.0"},
      {kCtrlTagLoudOutML, "LoudnessView", text, "", "-144.0"},
      {kCtrlTagLoudOutPK, "LoudnessView", text, "", "-144.0"},
      {kCtrlTagLoudDeltaIL, "LoudnessView", text, "", "-144.0"},
      {kCtrlTagLoudDeltaML, "LoudnessView", text, "", "-144.0"},
      {kCtrlTagLoudDeltaPK, "LoudnessView", text, "", "-144.0"},
      {kCtrlTagMeterIn, "MeterIn", kMeter, "Input meter"},
      {kCtrlTagMeterOut, "MeterOut", kMeter, "Output meter"},
      {kCtrlTagPeakDisplay, "PeakDisplay", Is<displays::IVPeakLevelControlOrv<5, 1>>, "Peak display"},
      {kCtrlTagSpectrum, "SpectrumDisplay", Is<displays::IVSpectrumExtControlMBOrv<2, 4096, 0, 0>>, nullptr},
  };
  auto& g = editor.Session().Graphics();
  for (const Tagged& row : expected) {
    SCOPED_TRACE("tag " + std::to_string(row.tag));
    IControl* c = g.FindControlByTag(row.tag);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetGroup(), row.group);
    if (row.kind) {
      EXPECT_TRUE(row.kind(c));
    }
    if (row.tooltip) {
      EXPECT_EQ(c->GetTooltip(), row.tooltip);
    }
    if (row.text) {
      EXPECT_EQ(static_cast<iplug::igraphics::ITextControl*>(c)->GetStr(), row.text);
    }
  }
  const std::string& spectrumTip = g.FindControlByTag(kCtrlTagSpectrum)->GetTooltip();
  // rfind from position 0 can only match at the start, so this checks a prefix.
  EXPECT_EQ(spectrumTip.rfind("Spectrum display.\n", 0), 0u);
  // The display switches a band on or off on Shift + click: the tooltip names that gesture.
  EXPECT_NE(spectrumTip.find("\nShift + click on band level switches band on/off."), std::string::npos);
  // These tag numbers belong to no control.
  for (int unused : {2, 12, 16, 20}) EXPECT_EQ(g.FindControlByTag(unused), nullptr) << unused;
}

struct Button {
  Region region;
  IRECT rect;
  const char* group;
  const char* tooltip;
};

TEST_F(RegionControls, TheClickButtonsLieInTheirGroups) {
  // The two copy buttons share one rectangle; their groups and tooltips tell them apart, so each
  // row still counts one.
  std::vector<Button> expected = {
      {kHeader, {220, 8, 254, 33}, "ABCOPY0", "The Copy button copies the plugin state A to state B."},
      {kHeader, {220, 8, 254, 33}, "ABCOPY1", "The Copy button copies the plugin state B to state A."},
      {kStrip, {920.353f, 499.176f, 938, 516.823f}, "", "Reset measurement"},
  };
  // Each stage's mono ceiling group has its own button, all at one shared place.
  for (int s = 0; s < 4; ++s)
    expected.push_back({kUpper,
                        {227.779f, 58.316f, 244.621f, 75.158f},
                        StageGroup(s, "Monoclip"),
                        "Set output volume to minus the ceiling"});
  for (const Button& row : expected) {
    SCOPED_TRACE(row.tooltip);
    int found = 0;
    for (IControl* c : editor.RegionControls(row.region))
      if (Is<IBClickButtonControlOrv>(c) && c->GetGroup() == row.group && Near(c->GetRECT(), row.rect) &&
          c->GetTooltip() == row.tooltip)
        ++found;
    EXPECT_EQ(found, 1);
  }
  int buttons = 0;
  for (IControl* c : editor.AllRegionControls()) buttons += Is<IBClickButtonControlOrv>(c) ? 1 : 0;
  // Seven buttons in all, so no click button may lie outside this list.
  EXPECT_EQ(buttons, static_cast<int>(expected.size()));
}

struct Label {
  const char* text;
  const char* group;
  // How many text controls with that text should carry that group.
  int count;
};

TEST_F(RegionControls, TitlesAndHeadingsCarryTheGroupsOfWhatTheyName) {
  std::vector<Label> expected = {
      {"L", "MeterIn", 1},
      {"R", "MeterIn", 1},
      {"L", "MeterOut", 1},
      {"R", "MeterOut", 1},
      {"PEAK", "PeakDisplay", 1},
      {"SPECTRUM", "SpectrumDisplay", 1},
      {"INPUT", "Clip0", 1},
      {"SATURATION", "Clip0", 1},
      {"CLIP", "Clip0", 1},
      {"OUTPUT", "Clip0", 1},
      {"Loudness", "LoudnessView", 1},
      {"Clip Score", "ScoreView", 1},
      {"Sat Score", "ScoreView", 1},
  };
  for (int s = 0; s < 4; ++s) {
    expected.push_back({"CLIP RESPONSE", Keep("BigSatClipDisplay" + std::to_string(s)), 1});
    // Each stage's ceiling titles carry the groups of the sliders they name.
    expected.push_back({"CEIL", StageGroup(s, "Monoclip"), 1});
    expected.push_back({"CEIL P", StageGroup(s, "Dualclip"), 1});
    expected.push_back({"CEIL N", StageGroup(s, "Dualclipceil"), 1});
  }
  for (const Label& row : expected) {
    SCOPED_TRACE(std::string(row.text) + " in " + row.group);
    int found = 0;
    // Searched across all regions, since a label row gives no region.
    for (IControl* c : editor.AllRegionControls())
      if (auto* t = dynamic_cast<iplug::igraphics::ITextControl*>(c);
          t && t->GetStr() == row.text && c->GetGroup() == row.group)
        ++found;
    EXPECT_EQ(found, row.count);
  }
}

// MultibandSwitchRect fits a picture of the given width and height into the bar.
TEST(MultibandSwitch, KeepsItsPicturesProportionsCentredInTheBar) {
  // Each picture keeps its proportions, 3:1 as 100 by 33.33 and 1:2 as 12.5 by 25, and is centred
  // at x 328, y 20.5.
  EXPECT_TRUE(Near(MultibandSwitchRect(60, 20), IRECT(278, 3.8333f, 378, 37.1667f)));
  EXPECT_TRUE(Near(MultibandSwitchRect(20, 40), IRECT(321.75f, 8, 334.25f, 33)));
  EXPECT_TRUE(Near(MultibandSwitchRect(25, 25), IRECT(315.5f, 8, 340.5f, 33)));
  // A picture that did not load still gets a place in the bar.
  EXPECT_TRUE(Near(MultibandSwitchRect(0, 0), IRECT(315.5f, 8, 340.5f, 33)));
}

TEST_F(RegionControls, TheMultibandSwitchIsFittedToItsPicture) {
  // Loads the switch's picture so that its size can be fed to MultibandSwitchRect.
  const ISVG picture = editor.Session().Graphics().LoadSVG("button_multiband_off.svg", "px", 72.f);
  ASSERT_TRUE(picture.IsValid());
  int found = 0;
  for (IControl* c : editor.RegionControls(kHeader))
    if (c->GetParamIdx() == kEnableMultiBand) {
      EXPECT_TRUE(Near(c->GetRECT(), MultibandSwitchRect(picture.width, picture.height)));
      ++found;
    }
  EXPECT_EQ(found, 1);
}

TEST_F(RegionControls, ReopeningBuildsTheSameRegionsWithEveryTagFoundOnce) {
  const auto before = editor.AllRegionControls().size();
  // Closing and reopening must rebuild the regions without leaving the first build's controls
  // behind, so the count stays the same.
  editor.Session().Close();
  editor.Session().Open();
  EXPECT_EQ(editor.AllRegionControls().size(), before);
  // Every listed tag must still be found after the reopen.
  for (int tag : {kCtrlTagPluginMenu, kCtrlTagPresetMenu, kCtrlTagUpdateIcon, kCtrlTagMeterIn, kCtrlTagMeterOut,
                  kCtrlTagPeakDisplay, kCtrlTagSpectrum, kCtrlTagClipDisplay0, kCtrlTagClipDisplay3})
    EXPECT_NE(editor.Session().Graphics().FindControlByTag(tag), nullptr) << tag;
}

} // namespace

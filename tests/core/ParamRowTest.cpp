// The parameter rows: the one description that declarations, mirrors, keys and the dispatcher
// read.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Ferrolith.h"
#include "ParamIds.h"
#include "ParamKeyTable.h"
#include "ParamRow.h"
#include "SettingsMirror.h"

using namespace ferrolith;

namespace {

// The union of every effect bit a row may carry; any bit outside it fails the per-row check.
constexpr unsigned kKnownEffects = kEffectResize | kEffectTooltips | kEffectSound | kEffectMeasurementReset |
                                   kEffectPeakDisplayReset | kEffectUpdateGUI | kEffectUpdateGUIFromUI | kEffectUnheard;

TEST(ParamRows, NamesAreUniqueAndFitThePlatformsTextFields) {
  std::set<std::string> names;
  for (const ParamRow& row : ParamRows()) {
    // The cap counts bytes of the name's view, not characters, so a multi-byte name reaches it
    // sooner.
    EXPECT_LE(row.name.view().size(), 31u) << row.name.c_str();
    EXPECT_FALSE(row.name.empty()) << row.id;
    // insert returns false on a duplicate; together with the final count, the rows hold exactly
    // kParamCount distinct names.
    EXPECT_TRUE(names.insert(std::string(row.name.view())).second) << row.name.c_str();
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kParamCount));
}

TEST(ParamRows, EveryRowReachesItsOwnMirrorFieldAndAnEffect) {
  GlobalSettings settings;
  std::set<const void*> fields;
  for (const ParamRow& row : ParamRows()) {
    // Resolves a row to a field inside this settings object: asInt for enum rows and asDouble
    // otherwise, as the next check requires.
    const MirrorField field = MirrorFieldOf(settings, row.id);
    ASSERT_FALSE(field.IsNone()) << row.name.c_str();
    EXPECT_EQ(field.asInt != nullptr, row.kind.IsEnum()) << row.name.c_str();
    const void* address = field.asInt ? static_cast<const void*>(field.asInt) : field.asDouble;
    // Distinct addresses mean no two rows write the same mirror field.
    EXPECT_TRUE(fields.insert(address).second) << row.name.c_str() << " shares its mirror field";
    EXPECT_EQ(row.effects & ~kKnownEffects, 0u) << row.name.c_str();
  }
  // Ids just outside the range at both ends give no field and no row, so lookups fail without
  // reading past the table.
  EXPECT_TRUE(MirrorFieldOf(settings, -1).IsNone());
  EXPECT_TRUE(MirrorFieldOf(settings, kParamCount).IsNone());
  EXPECT_EQ(ParamRowOf(kParamCount), nullptr);
}

// Stage rows are generated from one description: the four stages differ only in index, name,
// group, key and which stage's record holds the mirror; stage 0 (the single-band chain's, which
// always plays) alone is never heard through its switch, solo and mute.
TEST(ParamRows, TheFourStagesAgreeOffsetByOffset) {
  for (int offset = 0; offset < kClipStageParamCount; ++offset) {
    // Stage 0's row at this offset is the reference the other stages are compared against.
    const ParamRow& first = *ParamRowOf(ClipParamIdx(0, offset));
    for (int stage = 0; stage < kNumClipStages; ++stage) {
      const ParamRow& row = *ParamRowOf(ClipParamIdx(stage, offset));
      const std::string digit = std::to_string(stage);
      EXPECT_EQ(row.stage, stage);
      EXPECT_EQ(std::string(row.group), "Clip" + digit);
      // Names start with the six characters "ClipN ", keys with the six "kClipN"; the rest must
      // equal stage 0's, e.g. "Clip2 sat drive" against "Clip0 sat drive".
      EXPECT_EQ(std::string(row.name.view()).substr(0, 6), "Clip" + digit + " ");
      EXPECT_EQ(std::string(row.name.view()).substr(6), std::string(first.name.view()).substr(6));
      EXPECT_EQ(std::string(row.key.view()), "kClip" + digit + std::string(first.key.view()).substr(6));
      // Each stage's keys sit one whole stage block further on, so stage 2 at offset 3 lies at
      // stage 0's position plus 2 * kClipStageParamCount.
      EXPECT_EQ(row.keyPosition, first.keyPosition + kClipStageParamCount * stage);
      EXPECT_EQ(row.kind.type, first.kind.type);
      EXPECT_EQ(row.kind.NumValues(), first.kind.NumValues());
      EXPECT_EQ(row.Flags(), first.Flags());
      EXPECT_TRUE(row.automatable);
      // The unheard bit is masked out because it differs between stage 0's layout-only rows and
      // the rest.
      EXPECT_EQ(row.effects & ~kEffectUnheard, first.effects & ~kEffectUnheard);
      // Offset 0 and the solo and mute offsets, measured from kClip0Active, are the layout-only
      // ones.
      const bool layoutOnly = offset == 0 || offset == kClip0Solo - kClip0Active || offset == kClip0Mute - kClip0Active;
      EXPECT_EQ(row.Heard(), stage > 0 || !layoutOnly) << row.name.c_str();
      // The mirror description is the same for every stage; row.stage chooses which stage's record
      // it applies to.
      EXPECT_EQ(row.stageMirror.asInt, first.stageMirror.asInt);
      EXPECT_EQ(row.stageMirror.asDouble, first.stageMirror.asDouble);
    }
  }
}

TEST(ParamRows, IdentifiersNameTheParametersTheirKeysName) {
  struct Case {
    int id;
    const char* key;
  };
  const Case cases[] = {
      {kOSMode, "kOSMode"},
      {kMBLP_mode, "kMBLP_mode"},
      {kClip0Active, "kClip0Active"},
      {kClip1ProcessingMode, "kClip1ProcessingMode"},
      {kClip1AdvancedD_pct, "kClip1AdvancedD_pct"},
      {kClip2SatDrive_pct, "kClip2SatDrive_pct"},
      {kClip2AdvancedNC_pct, "kClip2AdvancedNC_pct"},
      {kClip3SatType, "kClip3SatType"},
      {kClip3Mute, "kClip3Mute"},
  };
  for (const auto& c : cases) EXPECT_STREQ(ParamRowOf(c.id)->key.c_str(), c.key);
  for (const ParamKeyEntry& entry : ParamKeyTable()) {
    // The table ends with a paramIndex of -1, which is not a row, so the walk stops there.
    if (entry.paramIndex < 0) break;
    EXPECT_STREQ(ParamRowOf(entry.paramIndex)->key.c_str(), entry.key);
  }
}

TEST(ParamRows, DeclarationsFollowTheRows) {
  // A real instance is built so its declared parameters can be compared field by field with the
  // rows.
  Ferrolith plug{iplug::InstanceInfo{}};
  GlobalSettings defaults;
  for (const ParamRow& row : ParamRows()) {
    const iplug::IParam& param = *plug.GetParam(row.id);
    EXPECT_STREQ(param.GetName(), row.name.c_str());
    EXPECT_STREQ(param.GetGroup(), row.group);
    EXPECT_STREQ(param.GetLabel(), row.kind.unit);
    EXPECT_EQ(param.Type(), row.kind.type) << row.name.c_str();
    EXPECT_EQ(param.GetCanAutomate(), row.automatable) << row.name.c_str();
    // The declared default must equal what a default-constructed GlobalSettings holds in the row's
    // mirror, so the two sources of defaults cannot drift apart.
    EXPECT_EQ(param.GetDefault(), MirrorFieldOf(defaults, row.id).Get()) << row.name.c_str();
    // Enum rows count their labels, others their value texts (such as the mix's "Dry" and "Wet").
    const auto texts = row.kind.IsEnum() ? row.kind.labels.size() : row.kind.valueTexts.size();
    EXPECT_EQ(param.NDisplayTexts(), static_cast<int>(texts)) << row.name.c_str();
  }
}

} // namespace

#include "ClipResponseClipboard.h"

#include <gtest/gtest.h>

#include "ClipTestPlugin.h"

using namespace ferrolith;

namespace {

void Paste(ClipTestPlugin& plugin, int stageBase) {
  ApplyClipResponse(ClipResponseClipboard::Shared().Paste(), stageBase,
                    [&](int idx, double value) { plugin.SetParameterAndNotify(idx, value); });
}

} // namespace

TEST(ClipResponseSet, IndicesOfEachStage) {
  EXPECT_EQ(ClipResponseParamIndices(0), (std::array<int, 13>{25, 26, 28, 30, 32, 33, 34, 35, 37, 39, 40, 41, 42}));
  EXPECT_EQ(ClipResponseParamIndices(ClipStageBase(3)).front(), 115);
  EXPECT_EQ(ClipResponseParamIndices(ClipStageBase(3)).back(), 132);
}

// The clipboard is one store for the whole process, so these steps run as one test in order.
TEST(ClipResponseClipboard, SharedByInstancesFilledOnceWithTheFirstDefaults) {
  ClipTestPlugin first;
  ClipTestPlugin second;
  ClipResponseClipboard& clipboard = ClipResponseClipboard::Shared();
  ASSERT_FALSE(clipboard.IsFilled());

  // Paste before any copy: the stage takes stage 0's defaults.
  clipboard.FillOnce(DefaultClipResponse(first, ClipStageBase(0)));
  ClipResponseValues other{};
  other.fill(7.0);
  clipboard.FillOnce(other); // a later instance does not refill it
  second.GetParam(ClipResponseParamIndex(0, 3))->Set(42.0);
  Paste(second, ClipStageBase(0));
  EXPECT_EQ(CurrentClipResponse(second, ClipStageBase(0)), DefaultClipResponse(second, 0));

  // Copy stage 1 of one instance, paste into stage 0 of the other: only the 13 values move.
  const ClipResponseValues copied = {4, 1, 1, 19.3, 12.2, 70.7, 61.0, 32.1, 99.9, 61.6, 44.2, 23.7, 47.0};
  for (size_t k = 0; k < kClipResponseCount; ++k)
    first.GetParam(ClipResponseParamIndex(ClipStageBase(1), k))->Set(copied[k]);
  second.GetParam(29)->Set(-6.0); // stage 0's ceiling P is not part of the set
  clipboard.Copy(CurrentClipResponse(first, ClipStageBase(1)));
  second.changes.clear();
  Paste(second, ClipStageBase(0));
  EXPECT_EQ(CurrentClipResponse(second, ClipStageBase(0)), copied);
  EXPECT_EQ(second.GetParam(29)->Value(), -6.0);
  EXPECT_EQ(second.changes.size(), kClipResponseCount);

  // Pasting the same values again changes nothing.
  second.changes.clear();
  Paste(second, ClipStageBase(0));
  EXPECT_TRUE(second.changes.empty());
}

TEST(ClipResponseSet, ResetGivesEveryValueItsDefault) {
  ClipTestPlugin plugin;
  const int base = ClipStageBase(2);
  for (int idx : ClipResponseParamIndices(base)) plugin.GetParam(idx)->Set(1.0);
  ApplyClipResponse(DefaultClipResponse(plugin, base), base,
                    [&](int idx, double value) { plugin.SetParameterAndNotify(idx, value); });
  const ClipResponseValues defaults = {0, 0, 0, 0.0, 50, 100, 50, 100, 0.0, 50, 100, 50, 100};
  EXPECT_EQ(CurrentClipResponse(plugin, base), defaults);
}

#pragma once
// The display kinds the layout places, named once, so that the code which finds them by their
// tags later casts to the very types that were attached.

#include "IVClipDisplayControlOrv.h"
#include "IVMeterControlOrv.h"
#include "IVPeakLevelControlOrv.h"
#include "IVSpectrumExtControlMBOrv.h"

namespace ferrolith::editor {

using LevelMeter = displays::IVMeterControlOrv<2>;
using PeakHistoryView = displays::IVPeakLevelControlOrv<5, 1>;
using SpectrumView = displays::IVSpectrumExtControlMBOrv<2, 4096, 0, 0>;
using ClipResponseView = displays::IVClipDisplayControlOrv;

} // namespace ferrolith::editor

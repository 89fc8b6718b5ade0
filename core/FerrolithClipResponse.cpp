// A stage's clip settings: the clipboard shared by every instance, defaults and clip files.

#include <utility>
#include <vector>

#include "ClipResponseClipboard.h"
#include "ClipResponseFileIO.h"
#include "Ferrolith.h"

namespace ferrolith {

// Reads the stage's current settings from the parameters at its base index into the clipboard that
// every instance shares, so another instance can paste them.
void Ferrolith::CopyClipResponse(int stage) const {
  ClipResponseClipboard::Shared().Copy(CurrentClipResponse(*this, ClipStageBase(stage)));
}

void Ferrolith::ApplyClipResponse(int stage, const ClipResponseValues& values) {
  // The stage's settings change together: no block plays half of them.
  std::vector<std::pair<int, double>> plainValues;
  // The applier's values are only gathered here and then set in one call, so the mirrors take all
  // of them under a single hold of the settings lock.
  ferrolith::ApplyClipResponse(values, ClipStageBase(stage), [&plainValues](int paramIdx, double value) {
    plainValues.emplace_back(paramIdx, value);
  });
  SetParametersAndNotify(plainValues);
  UpdateGUI();
}

void Ferrolith::PasteClipResponse(int stage) { ApplyClipResponse(stage, ClipResponseClipboard::Shared().Paste()); }

void Ferrolith::ResetClipResponse(int stage) {
  ApplyClipResponse(stage, DefaultClipResponse(*this, ClipStageBase(stage)));
}

bool Ferrolith::LoadClipResponseFile(int stage, const std::string& path) {
  const auto values = ReadClipResponseFile(path);
  if (!values) return false;
  ApplyClipResponse(stage, *values);
  return true;
}

bool Ferrolith::SaveClipResponseFile(int stage, const std::string& path) const {
  return WriteClipResponseFile(path, CurrentClipResponse(*this, ClipStageBase(stage)));
}

void Ferrolith::ScanClipResponseFiles() { mClipFileList.Scan(mPaths.DataFolderPath(), "clp"); }

// Single band gives stage 0. With multiband on, active bands 0, 1 and 2 give stages 1, 2 and 3,
// and any other band gives -1, which the menu commands treat as no stage.
int Ferrolith::ActiveClipStage() const {
  const GlobalSettings settings = Settings();
  if (settings.enableMultiBand == 0) return 0;
  if (settings.activeBand >= 0 && settings.activeBand <= 2) return 1 + settings.activeBand;
  return -1;
}

} // namespace ferrolith

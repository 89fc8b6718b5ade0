/*
 * Builds a real plug-in whose editor factory records the editor it creates, then sets the GUI
 * scale parameter and opens the session headless. The region queries read the editor's last layout
 * spans and turn each control index in a span into the graphics' control.
 */
#include "RegionsEditor.h"

#include "IGraphics.h"
#include "ParamIds.h"

namespace ferrolith_test {

namespace {
ferrolith::FerrolithEditor* sLastEditor = nullptr;

std::unique_ptr<ferrolith::EditorHooks> MakeRecordedEditor(ferrolith::Ferrolith& plug) {
  auto editor = std::make_unique<ferrolith::FerrolithEditor>(plug);
  // The file-level pointer hands the new editor to the constructor, which cannot reach the
  // factory's return value otherwise.
  sLastEditor = editor.get();
  return editor;
}
} // namespace

RegionsEditor::RegionsEditor(double guiScale)
    : mPlug(std::make_unique<ferrolith::Ferrolith>(iplug::InstanceInfo{}, MakeRecordedEditor)), mEditor(sLastEditor),
      mSession(*mPlug) {
  mPlug->SetParameterAndNotify(ferrolith::kGUIScale, false, guiScale);
  mSession.Open();
}

std::vector<iplug::igraphics::IControl*> RegionsEditor::RegionControls(int index) const {
  const auto& span = mEditor->LastLayoutRegions()[static_cast<size_t>(index)];
  std::vector<iplug::igraphics::IControl*> out;
  // The span is half-open, first up to but not including end.
  for (int i = span.first; i < span.end; ++i) out.push_back(mSession.Graphics().GetControl(i));
  return out;
}

std::vector<iplug::igraphics::IControl*> RegionsEditor::AllRegionControls() const {
  std::vector<iplug::igraphics::IControl*> out;
  for (int region = 0; region < ferrolith::FerrolithEditor::kNumRegions; ++region)
    for (auto* c : RegionControls(region)) out.push_back(c);
  return out;
}

} // namespace ferrolith_test

#pragma once
// A plug-in with the editor frame, for testing the editor view through the VST3 binding: 150
// parameters (0 the GUI scale, 1 the tooltips switch), the two resizer actions, and a record
// of every change.

#include <vector>

#include "IPlugVST3.h"

namespace editortest {

inline constexpr int kNumParams = 150;
inline constexpr int kGUIScale = 0;
inline constexpr int kTooltips = 1;
inline constexpr int kActionGUIScaleFromWindow = 159;
inline constexpr int kActionGUIScaleToggle = 160;

class EditorTestPlug final : public iplug::IPlugVST3 {
public:
  explicit EditorTestPlug(const iplug::InstanceInfo& info);

  void ProcessAudioBlock(double** inputs, double** outputs, int nFrames) override;
  void OnParameterChange(int paramIdx, int source, int sampleOffset) override;
  void OnEditorOpen() override { ++opens; }
  void OnEditorClose() override;
  bool SerializeStateChunk(iplug::IByteChunk& chunk) const override;
  int UnserializeStateChunk(const iplug::IByteChunk& chunk, int startPos) override;
  int StateChunkEnd(const iplug::IByteChunk& chunk, int startPos) const override;

  std::vector<int> changes;
  int opens = 0, closes = 0, layouts = 0;
  // Make the layout or the close hook throw, as a failing plug-in would.
  bool failLayout = false, failClose = false;

protected:
  int HostCodeFromName(const char*) const override { return 0; }
};

} // namespace editortest

#pragma once
// A plug-in with the real parameter rows and a host that records every edit, and an editor
// graphics driven through the headless back end, for testing the editor's control kinds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HeadlessRenderer.h"
#include "IGraphics.h"
#include "IHostConnection.h"
#include "IPlugVST3.h"
#include "PictureCache.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace controlstest {

using namespace iplug::igraphics;

// What the host heard: 'B' beginEdit, 'P' performEdit, 'E' endEdit.
struct HostEdit {
  char kind;
  int paramIdx;
  double value;
};

class RecordingHost final : public iplug::IHostConnection {
public:
  void BeginInformHostOfParamChange(int idx) override { edits.push_back({'B', idx, 0.0}); }
  void InformHostOfParamChange(int idx, double v) override { edits.push_back({'P', idx, v}); }
  void EndInformHostOfParamChange(int idx) override { edits.push_back({'E', idx, 0.0}); }
  void InformHostOfLatencyChange() override {}
  void InformHostOfParameterValuesChange() override {}
  bool IsMainThread() const override { return true; }

  // The kinds in order, e.g. "BPPE".
  std::string Kinds() const;
  std::vector<HostEdit> edits;
};

class ControlsPlug final : public iplug::IPlugVST3 {
public:
  ControlsPlug();
  void ProcessAudioBlock(double**, double**, int) override {}
  void OnParameterChange(int paramIdx, int, int) override { changes.push_back(paramIdx); }
  bool SerializeStateChunk(iplug::IByteChunk&) const override { return true; }
  int UnserializeStateChunk(const iplug::IByteChunk&, int startPos) override { return startPos; }

  std::vector<int> changes; // parameters and actions, in order

protected:
  int HostCodeFromName(const char*) const override { return 0; }
};

// Writes a small picture: a square in one colour.
std::string WritePicture(const std::string& dir, const std::string& name, const char* color);

struct ControlsFixture : ::testing::Test {
  static constexpr int kWidth = 400, kHeight = 300;

  ControlsPlug plug;
  RecordingHost host;
  std::string resources;
  std::unique_ptr<IGraphics> g;
  std::unique_ptr<HeadlessRenderer> view;
  std::unique_ptr<PictureCache> pictures;

  void SetUp() override;
  void Open(float scale = 1.f);

  template <class T>
  T* Attach(T* control, const char* group = "") {
    return static_cast<T*>(g->AttachControl(control, -1, group));
  }
  double Plain(int paramIdx) { return plug.GetParam(paramIdx)->Value(); }
  void SetPlain(int paramIdx, double v);
  IColor At(float x, float y) const {
    return view->Pixel(static_cast<int>(x * g->GetDrawScale()), static_cast<int>(y * g->GetDrawScale()));
  }
};

} // namespace controlstest

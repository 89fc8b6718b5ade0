/*
 * Implements the test plug-in. The constructor declares the parameters and registers two editor
 * builders: one makes the graphics at the saved GUI scale, and the other lays out the frame. The
 * layout builder counts successful layouts or throws when failLayout is set. OnParameterChange
 * records every index and copies the editor's draw scale into the GUI-scale parameter when the
 * window-rescale action arrives. State is one double per parameter in index order, and
 * StateChunkEnd measures it without reading.
 */
#include "EditorTestPlug.h"

#include <stdexcept>

#include "FactoryDescription.h"
#include "IGraphics.h"
#include "LayoutEditor.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace editortest {

using namespace iplug::igraphics;

namespace {
iplug::Config MakeConfig() {
  iplug::Config config;
  config.nParams = kNumParams;
  config.pluginName = "FerrolithEditorTest";
  config.productName = "FerrolithEditorTest";
  config.mfrName = "Tests";
  config.plugHasUI = true;
  return config;
}
} // namespace

EditorTestPlug::EditorTestPlug(const iplug::InstanceInfo& info) : iplug::IPlugVST3(info, MakeConfig()) {
  // The range 1..3 in steps of 0.01 becomes the frame's minScale and maxScale in the layout
  // builder.
  GetParam(kGUIScale)->Declare("GUI scale", 1.0, 1.0, 3.0, 0.01, "x", iplug::IParam::kFlagCannotAutomate, "GUI");
  GetParam(kTooltips)->DeclareEnum("Tooltips", 1, 2, "", iplug::IParam::kFlagCannotAutomate, "GUI");
  // Parameters from index 2 up are placeholders in 0..1.
  for (int i = 2; i < kNumParams; ++i) GetParam(i)->Declare("Other", 0.0, 0.0, 1.0, 0.01);

  SetEditorBuilders(
      [this] {
        return CreatePlugGraphics(*this, kEditorWidth, kEditorHeight, kEditorFPS,
                                  static_cast<float>(GetParam(kGUIScale)->Value()));
      },
      [this](IGraphics* g) {
        // Thrown before any layout, so layouts is not counted for this attempt.
        if (failLayout) throw std::runtime_error("layout failed on purpose");
        EditorFrameSettings settings;
        settings.tooltipsOn = GetParam(kTooltips)->Int() > 0;
        settings.minScale = static_cast<float>(GetParam(kGUIScale)->GetMin());
        settings.maxScale = static_cast<float>(GetParam(kGUIScale)->GetMax());
        settings.hiddenParams = {0, 1, 2, 144, 145, 146, 5, 6, 10, 21, 49, 50};
        settings.resizerActions.scaleRescale = kActionGUIScaleFromWindow;
        settings.resizerActions.scaleDoubleClick = kActionGUIScaleToggle;
        // Only layouts that report success are counted.
        if (LayoutEditorFrame(*g, MakeEditorLook(), settings)) ++layouts;
      });
}

void EditorTestPlug::OnEditorClose() {
  ++closes;
  if (failClose) throw std::runtime_error("close failed on purpose");
}

void EditorTestPlug::ProcessAudioBlock(double** inputs, double** outputs, int nFrames) {
  // Passes the first two channels through unchanged.
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < nFrames; ++i) outputs[c][i] = inputs[c][i];
}

void EditorTestPlug::OnParameterChange(int paramIdx, int /*source*/, int /*sampleOffset*/) {
  // Every index is recorded, including action indices past the parameter count such as 159 and
  // 160.
  changes.push_back(paramIdx);
  // The GUI-scale parameter follows the editor's real scale.
  if (paramIdx == kActionGUIScaleFromWindow && GetUI()) GetParam(kGUIScale)->Set(GetUI()->GetDrawScale());
}

bool EditorTestPlug::SerializeStateChunk(iplug::IByteChunk& chunk) const {
  for (int i = 0; i < NParams(); ++i) chunk.Put(GetParam(i)->Value());
  return true;
}

int EditorTestPlug::UnserializeStateChunk(const iplug::IByteChunk& chunk, int startPos) {
  int pos = startPos;
  // Stops at the first failed read, when Get returns a negative position. Parameters already read
  // keep their new values, and the negative position is returned.
  for (int i = 0; i < NParams() && pos >= 0; ++i) {
    double v = 0.0;
    pos = chunk.Get(&v, pos);
    if (pos >= 0) GetParam(i)->Set(v);
  }
  return pos;
}

// One value per parameter.
int EditorTestPlug::StateChunkEnd(const iplug::IByteChunk& chunk, int startPos) const {
  // With 150 parameters, end is startPos + 1200; a chunk shorter than that gives -1.
  const int end = startPos + NParams() * static_cast<int>(sizeof(double));
  return end > chunk.Size() ? -1 : end;
}

} // namespace editortest

namespace iplug {

const FactoryDescription& GetFactoryDescription() {
  // Built once on the first call and reused by every later call.
  static const FactoryDescription description = [] {
    FactoryDescription d;
    d.vendor = "Test Vendor";
    d.url = "https://example.org";
    d.email = "test@example.org";
    d.flags = 16;
    d.audioModule.uidWords = {0x45444954, 0x4f525445, 0x53545056, 0x49455731};
    d.audioModule.category = "Audio Module Class";
    d.audioModule.name = "FerrolithEditorTest";
    d.audioModule.classFlags = 2;
    d.audioModule.subCategories = "Fx|Dynamics";
    d.audioModule.version = "0.0.1";
    d.audioModule.sdkVersion = "VST 3.7.11";
    // The compatibility entry copies the audio module, then differs only in its last uid word and
    // its category.
    d.compatibility = d.audioModule;
    d.compatibility.uidWords = {0x45444954, 0x4f525445, 0x53545056, 0x49455732};
    d.compatibility.category = "Plugin Compatibility Class";
    d.compatibilityJSON = "[]";
    return d;
  }();
  return description;
}

// Allocates a new plug-in on every call.
IPlugVST3* MakePlugInstance(const InstanceInfo& info) { return new editortest::EditorTestPlug(info); }

} // namespace iplug

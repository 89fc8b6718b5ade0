/*
 * Draws the editor's kinds of control on one headless canvas, so their drawing can be checked by
 * eye. A plug-in that only declares the real parameters holds their values and does no processing.
 * Lay first moves chosen parameters away from their defaults, then attaches controls bound to
 * them, so each control draws that state. RenderControlSheet sets up the graphics in a fixed
 * order: resource path, fonts, renderer and picture cache, then layout, a full render, and the PNG
 * write.
 */
#include "ControlSheet.h"

#include "EditorLook.h"
#include "HeadlessRenderer.h"
#include "IBClickButtonControlOrv.h"
#include "IBRadioButtonsControlN.h"
#include "IBSwitchControlOrv.h"
#include "IPlugVST3.h"
#include "ISVGControlOrv.h"
#include "IVKnobControlSVGOrv.h"
#include "IVMenuButtonControlOrv.h"
#include "IVParameterControlOrv.h"
#include "IVSliderSVGControlOrv.h"
#include "ParamIds.h"
#include "ParamTable.h"
#include "PictureCache.h"

using namespace ferrolith;
using namespace ferrolith::editor;

namespace ferrolith::controlshot {

using namespace iplug::igraphics;

namespace {

// Size in unscaled units; the scale is passed to the graphics separately.
constexpr int kSheetWidth = 640, kSheetHeight = 330;

// The parameters as the plug-in declares them, with nothing behind them.
class SheetPlug final : public iplug::IPlugVST3 {
public:
  // Declaring through the shared table gives the controls the real ranges, units and display
  // texts.
  SheetPlug() : iplug::IPlugVST3(iplug::InstanceInfo{}, MakeConfig()) { DeclareAllParams(*this, mSettings); }
  void ProcessAudioBlock(double**, double**, int) override {}
  void OnParameterChange(int, int, int) override {}
  bool SerializeStateChunk(iplug::IByteChunk&) const override { return true; }
  // State is a no-op: nothing is written, and reading consumes nothing by returning startPos
  // unchanged.
  int UnserializeStateChunk(const iplug::IByteChunk&, int startPos) override { return startPos; }

protected:
  int HostCodeFromName(const char*) const override { return 0; }

private:
  static iplug::Config MakeConfig() {
    iplug::Config config;
    config.nParams = kParamCount;
    config.pluginName = "FerrolithControlShot";
    return config;
  }
  GlobalSettings mSettings;
};

void Lay(IGraphics& g, SheetPlug& plug, PictureCache& pictures, const EditorLook& look) {
  // set takes plain values in each parameter's own units, not normalized ones; for example, −12.0
  // for a ceiling means −12 dBFS.
  auto set = [&](int param, double plain) { plug.GetParam(param)->Set(plain); };
  set(kMBLP_mode, 0);
  set(kEnableMultiBand, 1);
  set(kBigView_mode, 1);
  set(kPeakDisplaySpeed_mode, 2);
  set(kOSMode, 3);
  set(kClip0Ceiling_dBFS, 3.0);
  set(kClip1Ceiling_dBFS, -12.0);
  set(kClip2Ceiling_dBFS, 0.0);
  set(kClip0InputVolume_dB, -6.0);
  set(kClip0Mix_pct, 70.0);
  set(kMBCeil_dBFS, -3.0);
  set(kClip1OutputVolume_dB, -3.0);
  set(kMB0CrossOverFreq, 250.0);
  set(kMB1CrossOverFreq, 3000.0);

  g.AttachBackgroundPanel(IColor{255, 45, 47, 49});
  // One off/on picture pair serves the switches, the click button and all three radio buttons.
  const ISVG off = pictures.Get("button_bypass_off"), on = pictures.Get("button_bypass_on");
  g.AttachControl(new IBSwitchControlOrv(IRECT(10, 10, 35, 35), off, on, kMBLP_mode));
  g.AttachControl(new IBSwitchControlOrv(IRECT(45, 10, 70, 35), off, on, kEnableMultiBand));
  // Index −1 ties this button to no parameter.
  g.AttachControl(new IBClickButtonControlOrv(IRECT(80, 10, 105, 35), off, on, -1));
  g.AttachControl(new ISVGControlOrv(IRECT(115, 6, 243, 35), pictures.Get("plugin_logo")));
  // Three 25-wide radio buttons sit 5 apart, inside a 90-wide group rect from 250 to 340.
  g.AttachControl(new IBRadioButtonsControlN<3>(kBigView_mode,
                                                {IRECT(252.5f, 10, 277.5f, 35), IRECT(282.5f, 10, 307.5f, 35),
                                                 IRECT(312.5f, 10, 337.5f, 35)},
                                                {off, off, off}, {on, on, on}, IRECT(250, 10, 340, 35)));
  g.AttachControl(
      new IVMenuButtonControlOrv(IRECT(350, 4, 437, 41.5f), kPeakDisplaySpeed_mode, "SPEED", look.vstyle1, true));
  g.AttachControl(new IVMenuButtonControlOrv(IRECT(450, 4, 537, 41.5f), kOSMode, "OS", look.vstyle1, false));
  g.AttachControl(
      new IVParameterControlOrv(IRECT(550, 10, 604, 28), kClip1OutputVolume_dB, look.parameterControlStyle));

  const ISVG handle = pictures.Get("faderhandle");
  const int sliders[] = {kClip0Ceiling_dBFS, kClip1Ceiling_dBFS, kClip2Ceiling_dBFS};
  for (int i = 0; i < 3; ++i) {
    // x steps by 92, giving 10, 102 and 194, and each slider is 92 wide, so the three abut and end
    // at 286.
    const float x = 10.f + 92.f * static_cast<float>(i);
    g.AttachControl(new IVSliderSVGControlOrv(IRECT(x, 50, x + 92, 320), sliders[i], " ", look.vstyle7, handle));
  }
  const ISVG knob = pictures.Get("knob");
  g.AttachControl(new IVKnobControlSVGOrv(IRECT(300, 60, 400, 170), kClip0InputVolume_dB, "VOLUME", look.vstyle0, knob,
                                          true, false, -135.f, 135.f, 0.f));
  g.AttachControl(new IVKnobControlSVGOrv(IRECT(410, 60, 510, 170), kClip0Mix_pct, "MIX", look.vstyle0, knob, true,
                                          false, -135.f, 135.f, -135.f));
  g.AttachControl(new IVKnobControlSVGOrv(IRECT(520, 60, 620, 170), kMBCeil_dBFS, "CEIL", look.vstyle0, knob, true,
                                          false, -135.f, 135.f, 135.f));
  auto* lower =
      new IVParameterControlRangeOrv(IRECT(300, 200, 354, 218), kMB0CrossOverFreq, look.parameterControlStyle);
  g.AttachControl(lower);
  // The crossover fields are linked to each other: the lower one has no lower neighbour (−1) and
  // its upper neighbour is the upper crossover field.
  lower->SetNeighbours(-1, kMB1CrossOverFreq, 1.0);
  auto* upper =
      new IVParameterControlRangeOrv(IRECT(370, 200, 424, 218), kMB1CrossOverFreq, look.parameterControlStyle);
  g.AttachControl(upper);
  // The upper field's lower neighbour is the lower crossover, and it has no upper neighbour.
  upper->SetNeighbours(kMB0CrossOverFreq, -1, 1.0);
  g.AttachControl(new IVMenuButtonControlOrv(IRECT(450, 190, 537, 227.5f), kClip0SatType, "TYPE", look.vstyle2, true));
}

} // namespace

bool RenderControlSheet(const std::string& pngPath, float scale, const std::string& pictureDir,
                        const std::string& fontFile) {
  SheetPlug plug;
  IGraphics g(plug, kSheetWidth, kSheetHeight, 60, scale);
  g.SetResourcePath(pictureDir);
  const EditorLook look = MakeEditorLook();
  // One font file is loaded under three names, so every font name the look uses resolves to it.
  g.LoadFont("Roboto-Regular", fontFile.c_str());
  g.LoadFont(look.fontBold, fontFile.c_str());
  g.LoadFont(look.fontNormal, fontFile.c_str());
  // The renderer and picture cache are created after the resource path and fonts are set, and
  // before Lay asks for any picture.
  HeadlessRenderer view(g);
  PictureCache pictures(g);
  Lay(g, plug, pictures, look);
  view.RenderAll();
  // The result is whatever WritePNG reports, and the caller counts a false result as a failure.
  return view.WritePNG(pngPath);
}

} // namespace ferrolith::controlshot

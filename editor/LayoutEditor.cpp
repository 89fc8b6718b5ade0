/*
 * Builds a fresh editor in two calls. LayoutEditorFrame loads the fonts and attaches text entry,
 * popup menus, the scaling corner resizer, one hidden control per listed parameter and the
 * background panels. LayoutEditorRegions then runs each region's layout in a fixed order, so
 * region controls lie above that background. The frame call must come first, on a graphics with no
 * controls, because it attaches nothing otherwise. MakeEditorLinks stands apart: it builds the
 * menu's link texts, leaves empty any shipped file that is absent and cuts every text to
 * kMaxLinkLength bytes.
 */
#include "LayoutEditor.h"

#include <filesystem>

#include "EditorVocabulary.h"
#include "IVPanelControlOrv.h"
#include "IVParameterControlHiddenOrv.h"

namespace ferrolith::editor {

namespace {

constexpr const char* kProductName = "Ferrolith";

// The platform's default label style, used by the in-window popup menus.
IText DefaultLabelText() {
  IText t;
  t.size = 19.f;
  t.font = "Roboto-Regular";
  t.fgColor = COLOR_BLACK;
  t.align = EAlign::Center;
  t.valign = EVAlign::Top;
  return t;
}

IVPanelControlOrv* FlatPanel(const IRECT& r, const IColor& fill) {
  auto* panel = new IVPanelControlOrv(r, fill, false, IColor(255, 240, 240, 240), 0.f, 1.f);
  return panel;
}

void AttachBackground(IGraphics& g, const EditorLook& look) {
  g.AttachBackgroundPanel(IColor(255, 70, 70, 70));
  g.AttachControl(FlatPanel(IRECT(0, 0, 960, 40), IColor(255, 34, 36, 38)), -1, "");
  g.AttachControl(FlatPanel(IRECT(0, 0, 960, 20), IColor(255, 40, 42, 44)), -1, "");
  const IColor bg = look.BackgroundColor();
  IVPanelControlOrv* body = FlatPanel(IRECT(0, 40, 960, 720), bg);
  // The gradient runs over 680 points, the body's height (720 - 40), from the look's background
  // colour with raised contrast to the plain colour.
  body->fill = IFillPattern::CreateLinearGradient(0.f, 0.f, 0.f, 680.f, {{bg.WithContrast(25), 0.f}, {bg, 1.f}});
  g.AttachControl(body, -1, "");
}

std::string Limited(std::string s) {
  // Cuts bytes, not characters: a 5000-byte text keeps its first 4096 bytes, and a shorter one is
  // returned as is.
  if (s.size() > kMaxLinkLength) s.resize(kMaxLinkLength);
  return s;
}

// The path of a file shipped in the bundle's Resources, or empty when it is not there.
std::string ShippedFile(const std::string& resourceFolder, const char* name) {
  if (resourceFolder.empty()) return {};
  const std::string path = resourceFolder + "/" + name;
  // The error_code overload of is_regular_file reports a failure instead of throwing, and any
  // failure counts as the file not being there.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) ? Limited(path) : std::string();
}

} // namespace

bool LayoutEditorFrame(IGraphics& g, const EditorLook& look, const EditorFrameSettings& settings) {
  // A second call on the same graphics therefore attaches nothing and returns false.
  if (g.NControls() > 0) return false;

  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  g.LoadFont(look.fontNormal, "verdana.ttf");
  g.LoadFont(look.fontBold, "verdanab.ttf");

  g.AttachTextEntryControl();
  g.AttachPopupMenuControl(DefaultLabelText(), IRECT());
  g.EnableMultiTouch(g.SupportsMultiTouch());
  g.EnableMouseOver(true);
  g.EnableTooltips(settings.tooltipsOn);

  // A drag changes the drawing scale only: the 960 x 720 layout never runs again on resize.
  const ISVG off = g.LoadSVG("resize_off.svg", "px", 72.f);
  const ISVG on = g.LoadSVG("resize_on.svg", "px", 72.f);
  g.AttachCornerResizer(new ISBCornerResizerControlOrv(IRECT(0, 0, kEditorWidth, kEditorHeight), kCornerResizerSize,
                                                       off, on, settings.resizerActions),
                        EUIResizerMode::Scale, false);
  g.SetScaleLimits(settings.minScale, settings.maxScale);

  for (int param : settings.hiddenParams) g.AttachControl(new IVParameterControlHiddenOrv(IRECT(), param), -1, "");

  AttachBackground(g, look);
  return true;
}

void LayoutEditorRegions(IGraphics& g, const EditorRegions& regions) {
  for (const auto* region :
       {&regions.headerBar, &regions.metersDisplayAndCeilings, &regions.multibandStripAndOutputButtons,
        &regions.stagePanels, &regions.mainKnobsLoudnessAndScore})
    if (*region) (*region)(g);
}

EditorLinks MakeEditorLinks(const std::string& productSite, const std::string& resourceFolder,
                            const std::string& dataFolder) {
  EditorLinks links;
  links.manualPath = ShippedFile(resourceFolder, kManualFile);
  links.changelogPath = ShippedFile(resourceFolder, kChangelogFile);
  if (!productSite.empty()) links.download = Limited(productSite + "/products/" + kProductName + "#Changelog");
  links.dataFolder = Limited(dataFolder);
  return links;
}

} // namespace ferrolith::editor

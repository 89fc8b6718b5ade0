#pragma once
// Building the editor into a new graphics: the frame every editor has (fonts, in-window text
// entry and menus, tooltips, corner resizer, scale limits, hidden parameter holders, background
// panels) and then the regions of the window, in their fixed order.

#include <functional>
#include <string>
#include <vector>

#include "EditorLook.h"
#include "EditorVocabulary.h"
#include "IGraphics.h"
#include "ISBCornerResizerControlOrv.h"

namespace ferrolith::editor {

inline constexpr int kEditorWidth = 960;
inline constexpr int kEditorHeight = 720;
inline constexpr int kEditorFPS = 60;
inline constexpr float kCornerResizerSize = 16.f;

// What the frame takes from the plug-in.
struct EditorFrameSettings {
  bool tooltipsOn = false;
  // The range of the GUI-scale parameter.
  float minScale = 1.f, maxScale = 3.f;
  // Parameters that have no visible control, in attachment order.
  std::vector<int> hiddenParams;
  // Actions the corner resizer sends for a rescale and for a double click.
  ISBCornerResizerControlOrv::Actions resizerActions;
};

// Builds the frame. Returns false, attaching nothing, when the graphics already holds controls.
bool LayoutEditorFrame(IGraphics& g, const EditorLook& look, const EditorFrameSettings& settings);

// The regions of the window, each filled in by its own layout; an empty one attaches nothing.
struct EditorRegions {
  std::function<void(IGraphics&)> headerBar;
  std::function<void(IGraphics&)> metersDisplayAndCeilings;
  std::function<void(IGraphics&)> multibandStripAndOutputButtons;
  std::function<void(IGraphics&)> stagePanels;
  std::function<void(IGraphics&)> mainKnobsLoudnessAndScore;
};

// Lays the regions out in attachment order (later regions lie above earlier ones).
void LayoutEditorRegions(IGraphics& g, const EditorRegions& regions);

// The link texts of the plug-in menu, each at most 4096 characters. A link whose target the
// build lacks is empty, and its menu item is shown disabled.
struct EditorLinks {
  std::string manualPath;
  std::string changelogPath;
  std::string download;
  std::string dataFolder;
};

// Where the manual and the change log lie inside the bundle's Resources folder.
inline constexpr const char* kManualFile = "manual/index.html";
inline constexpr const char* kChangelogFile = "CHANGELOG.txt";

inline constexpr size_t kMaxLinkLength = 4096;

// productSite: the maker's web address without a trailing slash, empty when the build has none;
// resourceFolder: the bundle's Resources folder, where the manual and the change log are looked
// for; dataFolder: may be empty.
EditorLinks MakeEditorLinks(const std::string& productSite, const std::string& resourceFolder,
                            const std::string& dataFolder);

} // namespace ferrolith::editor

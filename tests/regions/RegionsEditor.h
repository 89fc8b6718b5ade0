#pragma once
// A real plug-in with its editor opened headless, and the controls each region of the layout
// attached.

#include <memory>
#include <span>
#include <vector>

#include "EditorSession.h"
#include "Ferrolith.h"
#include "FerrolithEditor.h"
#include "IControl.h"

namespace ferrolith_test {

class RegionsEditor {
public:
  // Opens the editor at the GUI scale.
  explicit RegionsEditor(double guiScale = 1.0);

  ferrolith::Ferrolith& Plug() { return *mPlug; }
  EditorSession& Session() { return mSession; }
  // The controls region `index` attached (0 header to 4 main knobs and views), in order.
  std::vector<iplug::igraphics::IControl*> RegionControls(int index) const;
  std::vector<iplug::igraphics::IControl*> AllRegionControls() const;

private:
  std::unique_ptr<ferrolith::Ferrolith> mPlug;
  ferrolith::FerrolithEditor* mEditor = nullptr;
  EditorSession mSession;
};

} // namespace ferrolith_test

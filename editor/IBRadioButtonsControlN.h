#pragma once
// A row of N picture buttons bound to one enumerated parameter: button i selects entry i and
// shows its on picture while entry i is current. The buttons' rectangles are their own, in
// editor points, independent of the control's rectangle.

#include <array>

#include "EditGesture.h"
#include "EditorVocabulary.h"
#include "IControl.h"
#include "IGraphics.h"
#include "IParam.h"
#include "ISVG.h"

namespace ferrolith::editor {

template <int N>
class IBRadioButtonsControlN : public IControl {
public:
  IBRadioButtonsControlN(int paramIdx, const std::array<IRECT, N>& buttons, const std::array<ISVG, N>& off,
                         const std::array<ISVG, N>& on, const IRECT& bounds)
      : IControl(bounds, paramIdx), mButtons(buttons), mOff(off), mOn(on) {}

  void OnMouseDown(float x, float y, const IMouseMod&) override {
    IParam* param = GetParam();
    if (!param) return;
    for (int i = 0; i < N; ++i) {
      const IRECT& r = mButtons[static_cast<size_t>(i)];
      if (r.Empty() || !r.Contains(x, y)) continue;
      EditGesture::Single(*this, param->ToNormalized(static_cast<double>(i)));
      return;
    }
  }
  // The second click of a double click is a click like the first.
  void OnMouseDoubleClick(float x, float y, const IMouseMod& mod) override { OnMouseDown(x, y, mod); }

  void Draw(IGraphics& g) override {
    const IParam* param = GetParam();
    const int current = param ? static_cast<int>(param->FromNormalized(GetValue())) : -1;
    for (size_t i = 0; i < static_cast<size_t>(N); ++i)
      g.DrawSVG(static_cast<int>(i) == current ? mOn[i] : mOff[i], mButtons[i], GetBlend());
  }

private:
  std::array<IRECT, N> mButtons;
  std::array<ISVG, N> mOff, mOn;
};

} // namespace ferrolith::editor

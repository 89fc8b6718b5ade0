#pragma once
// One user gesture over some of a control's value slots, as the host must hear it: a begin for
// a parameter before its first change, only the slots whose value really changed sent at each
// step, and one end per begun parameter when the gesture finishes. Main thread.

#include <vector>

#include "IControl.h"

namespace ferrolith::displays {

class ParamGesture {
public:
  ParamGesture() = default;
  ParamGesture(const ParamGesture&) = delete;
  ParamGesture& operator=(const ParamGesture&) = delete;
  // A gesture still open when its control goes away (the editor closed mid-drag) is ended.
  ~ParamGesture() { End(); }

  // Remembers every slot's value as the one the host last heard.
  void Begin(iplug::igraphics::IControl& control);
  // Sends the slots that differ from what the host last heard; begins a parameter's gesture
  // before its first change. Begins the gesture itself when Begin was not called. Returns
  // whether anything was sent.
  bool SendChanges(iplug::igraphics::IControl& control);
  // Ends the host's gesture of every parameter sent since Begin.
  void End();
  bool IsActive() const { return mControl != nullptr; }

private:
  iplug::igraphics::IControl* mControl = nullptr;
  std::vector<double> mSent; // per slot: the value the host last heard
  std::vector<int> mBegun;   // parameters whose host gesture is open
};

} // namespace ferrolith::displays

/*
 * Controls for the editor tests. Each one paints its rectangle in one colour and records what the
 * graphics does to it in public fields for a test to read: mouse events in order, hover counts,
 * wheel totals, delegate messages, menu choices and text entries. An optional counter passed in
 * counts destructions.
 */
#pragma once
// Controls that record what the graphics does to them.

#include <string>
#include <vector>

#include "IControl.h"
#include "IGraphics.h"
#include "IPopupMenu.h"

namespace ferrolith_test {

using namespace iplug::igraphics;

// Fills its rectangle with one colour and logs its events.
class RecordingControl : public IControl {
public:
  // When destroyed is given, the pointed-to int must outlive the control, because the destructor
  // increments it.
  RecordingControl(const IRECT& r, const IColor& color = COLOR_WHITE, int paramIdx = -1, int* destroyed = nullptr)
      : IControl(r, paramIdx), mColor(color), mDestroyed(destroyed) {}
  ~RecordingControl() override {
    if (mDestroyed) ++*mDestroyed;
  }

  void OnMouseDown(float, float, const IMouseMod&) override { events.push_back("down"); }
  void OnMouseUp(float, float, const IMouseMod&) override { events.push_back("up"); }
  void OnMouseDrag(float x, float y, float, float, const IMouseMod&) override {
    events.push_back("drag");
    lastX = x;
    lastY = y;
  }
  void OnMouseDoubleClick(float x, float y, const IMouseMod& mod) override {
    events.push_back("dbl");
    IControl::OnMouseDoubleClick(x, y, mod);
  }
  void OnMouseWheel(float, float, const IMouseMod&, float d) override { wheel += d; }
  void OnMouseOver(float x, float y, const IMouseMod& mod) override {
    ++overs;
    IControl::OnMouseOver(x, y, mod);
  }
  void OnMouseOut() override {
    ++outs;
    IControl::OnMouseOut();
  }
  // The tag and size are packed into one number: tag 3 with size 16 is stored as 3016.
  void OnDelegateMessage(int msgTag, int size, const void*) override { messages.push_back(msgTag * 1000 + size); }
  void OnPopupMenuSelection(IPopupMenu* menu, int) override {
    menuCalls++;
    chosenMenu = menu;
    // A menu closed without a choice arrives as null and records -1. The starting value of -2
    // tells that case apart from a control that never heard from a menu.
    chosenIdx = menu ? menu->GetChosenItemIdx() : -1;
  }
  void OnTextEntryCompletion(const char* text, int) override {
    entered = text;
    entries++;
  }
  void Draw(IGraphics& g) override {
    ++draws;
    g.FillRect(mColor, GetRECT(), GetBlend());
  }

  std::vector<std::string> events;
  int overs = 0, outs = 0, draws = 0, menuCalls = 0, entries = 0, chosenIdx = -2;
  float wheel = 0.f, lastX = 0.f, lastY = 0.f;
  IPopupMenu* chosenMenu = nullptr;
  std::string entered;
  std::vector<int> messages;

private:
  IColor mColor;
  int* mDestroyed;
};

} // namespace ferrolith_test

#pragma once
// A value box: one parameter as text (its value, a blank and its unit), changed by a vertical
// drag (gearing box heights span the range, ten times that with Shift), the wheel (1 % of the
// range per unit, 0.1 % with Shift, 10 % with Control; one entry for an enumeration), a
// Control-click to the default and a typed value after a double click. The range variant keeps
// its value between neighbour parameters with a minimum gap (the crossover frequencies).

#include "EditGesture.h"
#include "EditorLook.h"
#include "EditorVocabulary.h"
#include "IControl.h"

namespace ferrolith::editor {

class IVParameterControlOrv : public IControl {
public:
  enum class EDirection { Vertical = 0, Horizontal = 1 };

  static constexpr double kFineFactor = 10.0;
  static constexpr double kWheelStep = 0.01;
  static constexpr double kFineWheelStep = 0.001;
  static constexpr double kCoarseWheelStep = 0.1;

  IVParameterControlOrv(const IRECT& bounds, int paramIdx, const ValueBoxStyle& style,
                        EDirection direction = EDirection::Vertical, bool promptDisabled = false, double gearing = 4.0,
                        bool showUnit = true);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDoubleClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;
  void Draw(IGraphics& g) override;

  // The text the box shows.
  std::string DisplayText() const;

protected:
  // The value the box may take for a wanted one; the range variant narrows it.
  virtual double Allowed(double normalized) const { return normalized; }

private:
  void SendOneEdit(double normalized);

  ValueBoxStyle mStyle;
  EDirection mDirection;
  bool mPromptDisabled;
  double mGearing;
  bool mShowUnit;
  double mDragValue = 0.0;
  bool mDragBlocked = false;
  EditGesture mGesture;
};

class IVParameterControlRangeOrv : public IVParameterControlOrv {
public:
  using IVParameterControlOrv::IVParameterControlOrv;

  // The neighbours' indices (-1: none) and the smallest distance to them in plain units.
  void SetNeighbours(int lowerParamIdx, int upperParamIdx, double gap);

protected:
  double Allowed(double normalized) const override;

private:
  int mLower = -1, mUpper = -1;
  double mGap = 0.0;
};

} // namespace ferrolith::editor

#pragma once
// The vertical fader of the clip ceilings: a track with a level fill that reaches from the
// 0 dB position to the handle and fades away from the handle, a dB scale of ticks and numbers,
// a handle drawn from a picture and a signed two-decimal readout with its unit.

#include "DragValueControl.h"
#include "EditorVocabulary.h"
#include "ISVG.h"

namespace ferrolith::editor {

class IVSliderSVGControlOrv : public DragValueControl {
public:
  // Positions on the track that an edge of the fill can take.
  enum class FillEdge { TrackTop = 0, TrackMiddle = 1, TrackBottom = 2, Value = 3, Zero = 4 };

  IVSliderSVGControlOrv(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style, const ISVG& handle,
                        bool valueIsEditable = true, double gearing = 4.0, float handleSize = 16.f,
                        float trackSize = 4.f);

  void OnResize() override;
  void Draw(IGraphics& g) override;
  void DrawWidget(IGraphics& g) override;
  void DrawValue(IGraphics& g, bool mouseOver) override;

  const IRECT& GetTrackRect() const { return mTrack; }
  // The vertical position of a plain value on the handle's travel.
  float PositionOf(double plain) const;

  FillEdge fillBottom = FillEdge::Zero;
  FillEdge fillTop = FillEdge::Value;
  bool fade = true;
  bool scaleTicks = true;
  bool scaleLabels = true;
  float majorStep = 8.f;
  float minorStep = 4.f;
  float marker = 0.f;

protected:
  float DragSpan() const override { return mTrack.H(); }
  bool HitsValue(float x, float y) const override;
  bool IsHit(float x, float y) const override;

private:
  float EdgePosition(FillEdge edge, const IRECT& cut) const;
  void DrawScale(IGraphics& g);
  void DrawTrack(IGraphics& g, const IRECT& fill);

  ISVG mHandle;
  float mHandleSize, mTrackSize;
  IRECT mTrack;
};

} // namespace ferrolith::editor

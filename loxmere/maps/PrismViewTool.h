// The Prism View tool (command 1031 "Prism &View"): dragging over a prism
// map's picture with the left button turns and tilts the view, with the
// right button changes the eye distance; a wire box of the scene follows
// the mouse and the release applies the new view in one undo step
// "Rotate". Esc ends the tool without applying; command 1200 keeps it
// after a drag.
#pragma once

#include "base/Transform.h"
#include "document/Tool.h"
#include "geom/Rect.h"
#include "maps/PrismView.h"

class PlotLayer;

class CPrismViewTool : public CTool {
 public:
  CPrismViewTool();

  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonDblClk(CPlotView* view, UINT flags, POINT point) override {}
  void OnLButtonUp(CPlotView* view, UINT flags, POINT point) override;
  bool OnRButtonDown(CPlotView* view, UINT flags, POINT point) override;
  bool OnRButtonDblClk(CPlotView* view, UINT flags, POINT point) override;
  bool OnRButtonUp(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
  void DrawFeedback(CPlotView* view, HDC hdc) override;

  bool IsRotating() const { return m_rotating; }
  bool IsChangingEye() const { return m_eye; }
  const PrismDragView& CurrentView() const { return m_current; }
  // The eight corners of the scene box on the page for the current view.
  const POINT* FeedbackCorners() const { return m_corners; }

 private:
  bool BeginDrag(CPlotView* view, POINT point, bool rotating);
  void UpdateView(CPlotView* view);
  // Ends a drag (applying it when asked) and, with pop, the tool itself:
  // nothing of the tool may be used after a pop.
  void EndDrag(CPlotView* view, bool apply, bool pop);

  bool m_rotating = false;
  bool m_eye = false;
  // The view holding the mouse while a drag runs (its handles hidden).
  CPlotView* m_captured = nullptr;
  POINT m_anchor{0, 0}, m_point{0, 0};
  PrismDragView m_start, m_current;
  GRECT m_box{0, 0, 0, 0};
  int m_sceneHeight = 0;
  int m_scalePercent = 100;
  GRECT m_picture{0, 0, 0, 0};
  POINT m_corners[8] = {};
  RECT m_feedback{0, 0, 0, 0};
};

// Command 1031: pushes the tool for the current document's active layer
// when it is an unlocked prism layer; false otherwise.
bool StartPrismViewTool();
bool CanStartPrismViewTool();
// The layer the tool works on: the current document's active layer when it
// has a prism record.
PlotLayer* PrismViewLayer();

// The move/size tool of the entire map (or, started as the inset's tool, of
// the active inset's frame): the eight handles around the bounds of the
// visible layers (or the frame); a drag of a handle sizes the whole map, a
// drag inside moves it, the arrow keys move it by pixels. Every layer's objects
// and the map's place on the page change together, as one undo step
// "Transform".
#pragma once

#include "document/Tool.h"
#include "geom/Rect.h"

class CPlotDoc;
class CPlotView;

// Maps every layer's objects (legends and scale bars when asked) and the
// map's page rectangle from `from` onto `to`, as one undo step.
// Every inset keeps showing the same part of the map.
void TransformEntireMap(CPlotDoc* doc, const GRECT& from, const GRECT& to, bool withLegends, bool withScales);
// Maps the active inset's frame from `from` onto `to`, as one undo step: a
// move carries the inset's content with it, a resize shows more or less of
// it at the same scale. Nothing without an active inset.
void TransformInset(CPlotDoc* doc, const RECT& from, const RECT& to);

class CMoveSizeTool : public CTool {
 public:
  explicit CMoveSizeTool(int id = TOOL_MOVE_SIZE);
  ~CMoveSizeTool() override;

  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnKeyUp(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonUp(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
  void DrawFeedback(CPlotView* view, HDC hdc) override;

  const RECT& GetTarget() const { return m_target; }
  // The handles stay around the target whenever the view lays them again.
  bool GetHandleTarget(RECT* pageRect) const override;

 private:
  void TakeTarget(CPlotView* view);
  bool Apply(CPlotView* view, const RECT& newRect, bool resizing);
  void EndTool(CPlotView* view);
  RECT FeedbackInDevice(CPlotView* view) const;

  bool m_buttonDown = false;
  bool m_dragging = false;
  bool m_keyboardMove = false;
  int m_hoverHandle = -1;
  int m_dragHandle = -1;
  POINT m_press{0, 0};
  POINT m_anchor{0, 0};
  RECT m_dragStart{0, 0, 0, 0};
  RECT m_feedback{0, 0, 0, 0};
  RECT m_target{0, 0, 0, 0};
  RECT m_extent{0, 0, 0, 0};
  HCURSOR m_sizeCursors[8] = {};
};

void StartMoveSizeTool(int id);

// The zoom tools of the map view: zoom in or out by a click, zoom by
// dragging up and down, pan by dragging. Each zoom is one undo step ("Zoom",
// "Pan"); the tools end after one operation unless kept (command 1200), on
// Esc and on any other command.
#pragma once

#include "base/Transform.h"
#include "document/Tool.h"
#include "win/types.h"

class CPlotView;
struct InsetRecord;

class CZoomTool : public CTool {
 public:
  explicit CZoomTool(int id);  // 1025 in, 1026 out
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
};

// The drag tools' shared state: where the drag began, and whether it began
// in the active inset's frame (the drag then zooms or pans the map inside
// the inset, from the inset's own zoom, origin and content transform).
class CZoomDragTool : public CTool {
 public:
  using CTool::CTool;
  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
  bool IsDragging() const { return m_dragging; }

 protected:
  void BeginDrag(CPlotView* view, POINT point);
  // Puts the state before the drag into one undo step named nameId, leaving
  // the view as it is now.
  void Commit(CPlotView* view, int nameId);
  virtual int UndoNameId() const = 0;

  bool m_dragging = false;
  POINT m_start{0, 0};
  double m_startZoom = 1.0;
  POINT m_startOrigin{0, 0};
  InsetRecord* m_inset = nullptr;
  CAffine2D m_startTransform = kIdentityAffine;
};

class CZoomRealtimeTool : public CZoomDragTool {
 public:
  CZoomRealtimeTool();
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonUp(CPlotView* view, UINT flags, POINT point) override;

 protected:
  int UndoNameId() const override { return 7305; }

 private:
  POINT m_centre{0, 0};  // page point at the window's centre when the drag began
};

class CPanRealtimeTool : public CZoomDragTool {
 public:
  CPanRealtimeTool();
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonUp(CPlotView* view, UINT flags, POINT point) override;

 protected:
  int UndoNameId() const override { return 7371; }

 private:
  HCURSOR m_idleCursor;
  HCURSOR m_grabCursor;
};

void StartZoomTool(int id);
void StartZoomRealtimeTool();
void StartPanRealtimeTool();

// The zoom ratio of a realtime drag from startY to y over a window of
// height h: up by h/2 doubles, down by h/2 halves.
double RealtimeZoomFactor(int startY, int y, int h);

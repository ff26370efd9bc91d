// Rotation of the selection: the free rotate tool turns it by dragging
// about the centre of its bounds, one undo step "Rotate".
#pragma once

#include "document/Tool.h"
#include "geom/Rect.h"

class CPlotView;

// An angle in [0, 360).
double NormalizeRotation(double degrees);
// The direction (degrees, [0, 360)) of a page point seen from the pivot.
double AngleFromPivot(const GPOINT& pivot, const GPOINT& p);

class CRotateTool : public CTool {
 public:
  CRotateTool();
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonUp(CPlotView* view, UINT flags, POINT point) override;
  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
  void DrawFeedback(CPlotView* view, HDC hdc) override;

  bool IsTracking() const { return m_tracking; }
  double GetRotation() const { return m_rotation; }

 private:
  void EndTracking(CPlotView* view);
  void Outline(CPlotView* view, POINT out[5]) const;
  void InvalidateOutline(CPlotView* view) const;

  bool m_tracking = false;
  RECT m_bounds{0, 0, 0, 0};
  GPOINT m_pivot{0, 0};
  double m_startAngle = 0;
  double m_rotation = 0;
};

void StartRotateTool();

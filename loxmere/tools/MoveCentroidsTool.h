// The move-centroids tool (command 1108): crosses mark the centroids of the
// selected areas, curves, points and shapes, and one drag moves them all by
// the same offset (each snapped to the grid), one undo step "Centroid".
#pragma once

#include <vector>

#include "document/Tool.h"
#include "win/types.h"

class CPlotView;

class CMoveCentroidsTool : public CTool {
 public:
  explicit CMoveCentroidsTool(std::vector<POINT> centroids);
  ~CMoveCentroidsTool() override;

  // Esc during a drag moves nothing; then the base handling ends the tool.
  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonUp(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
  void DrawFeedback(CPlotView* view, HDC hdc) override;

  const std::vector<POINT>& Centroids() const { return m_points; }
  POINT GetOffset() const { return m_offset; }
  bool IsDragging() const { return m_dragging; }
  // The device points of the crosses now shown.
  std::vector<POINT> MarkerCentres(CPlotView* view) const;

 private:
  void Apply(CPlotView* view);
  void InvalidateMarkers(CPlotView* view) const;

  std::vector<POINT> m_points;
  bool m_dragging = false;
  bool m_scrolled = false;  // the view scrolled during the drag
  POINT m_anchor{0, 0};
  POINT m_offset{0, 0};
  int m_halfX = 12, m_halfY = 12;
  CPlotView* m_view = nullptr;
};

// Command 1108: false when no selected object of the active layer carries a
// centroid.
bool StartMoveCentroidsTool();

// Commands that rebuild curves of the active layer: Connect Curves (1111)
// joins the selected curves at their nearest ends, Break Curve (1116, a
// click of the break tool) cuts the selected curve at a point, and Break
// Curves at Intersection (1118) cuts the selected curves where they cross
// other curves and areas. Each is one undo step; the results are plain
// curves through the sources' drawn (spline, transformed) vertices.
#pragma once

#include <vector>

#include "document/Tool.h"
#include "geom/Rect.h"

class CDisplayList;
class CPlotDoc;
class CPlotView;
class DisplayObject;
class PlotLayer;

// The current document, its active layer and that layer's list (any may be
// null), as the object commands work on them.
struct ActiveLayerParts {
  CPlotDoc* doc = nullptr;
  PlotLayer* layer = nullptr;
  CDisplayList* list = nullptr;
};
ActiveLayerParts GetActiveLayerParts();
// After an object command changed the list: the selection and the dirty
// rectangle redrawn, the dependent layers refreshed, the document
// modified, the panes and the status bar told.
void FinishObjectCommand(const ActiveLayerParts& a, RECT& dirty);
// The PID and SID label texts and the non-empty attributes and hyperlink of
// one object given to another (labels made through the label service).
void CopyObjectTexts(const DisplayObject* from, DisplayObject* to, RECT* dirty);

bool ConnectCurves();
// Within the caller's undo transaction ("Break Curve").
bool BreakCurveAtPoint(const GPOINT& point);
bool BreakCurvesAtIntersections();
// One piece of a cut curve: the start point, the source's vertices from
// startIndex to endIndex (leaving out one equal to an end point) and the
// end point, made after the source with its labels and texts, selected.
// Nothing for equal ends or fewer than two points.
bool CreateCurvePiece(int endIndex, DisplayObject* source, const std::vector<GPOINT>& vertices, int startIndex,
                      const GPOINT& startPoint, const GPOINT& endPoint, RECT* dirty);

// The drawn vertices of an area or curve through its transform, with one
// count per ring (a curve has one ring).
int DrawnTransformedVertices(DisplayObject* object, std::vector<GPOINT>* points, std::vector<int>* rings);

// The break tool: a click cuts the selected curve there (one step "Break
// Curve"); it ends after one click unless kept.
class CBreakCurveTool : public CTool {
 public:
  CBreakCurveTool();
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
};
void StartBreakCurveTool();

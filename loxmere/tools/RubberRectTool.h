// The rubber-band rectangle tools: a drag draws an inverted shape (a
// rectangle, a rounded rectangle, an ellipse, or a square or circle centred
// on the press point) that follows the pointer; the tools built on it use
// the rectangle when the button comes up: block selection and zoom to a
// rectangle here, the rectangle, ellipse and region drawing tools elsewhere.
#pragma once

#include <utility>
#include <vector>

#include "document/Tool.h"
#include "win/types.h"

class CPlotView;

// Shape modes of the rubber band.
enum : int {
  RUBBER_RECT = 1,
  RUBBER_ROUND_RECT = 2,
  RUBBER_ELLIPSE = 3,
  RUBBER_CIRCLE = 4,
  RUBBER_SQUARE = 5,
  RUBBER_CIRCLE_REGION = 6,
  RUBBER_SQUARE_REGION = 7,
};
// Pen styles of the rubber band.
enum : int { RUBBER_PEN_SOLID = 0, RUBBER_PEN_DOT = 2 };
// The colour the rubber band is mixed with (drawn as not-xor, so a second
// drawing restores the pixels).
constexpr COLORREF kRubberPenColor = RGB(0, 0, 128);

// The rubber rectangle of a drag from anchor to point (page units): modes
// 4-7 are centred on the anchor and square (both half sizes the larger of
// |dx| and |dy|, each keeping its sign); the others run from the anchor to
// the point.
RECT RubberRectFor(int shapeMode, POINT anchor, POINT point);

// The device pixels of the shape's outline in the device rectangle
// (normalised; right and bottom inclusive), each once. Rounded corners are
// an ellipse of cornerX x cornerY pixels; a dotted pen keeps every second
// pixel.
std::vector<std::pair<int, int>> RubberShapePixels(int shapeMode, const RECT& device, bool dotted, int cornerX,
                                                   int cornerY);

// Half the rectangle's width (page units) as a ground distance in the
// document's distance unit; 0 when it cannot be measured.
class CPlotDoc;
double MapHalfWidthForRect(CPlotDoc* doc, const RECT& r);

// Thousandths of an inch in logical page units (g_logPerInch per inch),
// rounded, with a 64-bit intermediate.
int PageUnitsFromThousandths(int value);

class CRubberRectTool : public CTool {
 public:
  CRubberRectTool(int toolId, int shapeMode, int penStyle);

  // Esc during a drag erases the shape, normalises the rectangle and
  // releases the mouse; then the base handling (Esc ends the tool).
  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  // Starts the drag at the snapped page point of the press.
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonUp(CPlotView* view, UINT flags, POINT point) override { EndDrag(view); }
  void DrawFeedback(CPlotView* view, HDC hdc) override;

  // Erases the shape, normalises the rectangle and releases the mouse; the
  // subclasses call it first on the button up. Nothing when no drag runs.
  void EndDrag(CPlotView* view);

  bool IsDragging() const { return m_dragging; }
  bool IsDrawn() const { return m_drawn; }
  POINT GetAnchor() const { return m_anchor; }
  int GetShapeMode() const { return m_shapeMode; }
  int GetPenStyle() const { return m_penStyle; }
  // Page units: left, top, right, bottom (normalised after the drag ends).
  const RECT& GetRubberRect() const { return m_rect; }
  // The map distance last shown for a region shape (0 until then).
  double GetRadius() const { return m_radius; }

 protected:
  // Draws (or, drawn again, erases) the shape at the rubber rectangle.
  void DrawShape(CPlotView* view, HDC hdc);
  void DrawShapeOnWindow(CPlotView* view);
  void ShowExtent(CPlotView* view);

  bool m_dragging = false;
  bool m_drawn = false;
  POINT m_anchor{0, 0};
  int m_shapeMode;
  int m_penStyle;
  RECT m_rect{0, 0, 0, 0};
  double m_radius = 0.0;
};

// The block-select tool: the objects of the active layer inside the dragged
// rectangle (or touching it with the PartialSel setting) join the
// selection; with refine the selection dialog lists them instead. It ends
// after one rectangle unless kept (command 1200), on any other command and
// on Esc.
class CBlockSelectTool : public CRubberRectTool {
 public:
  explicit CBlockSelectTool(bool refine);
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonUp(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
  bool GetRefine() const { return m_refine; }

 private:
  bool m_refine;
  bool m_insideInset = true;
};

// Zoom to a rectangle: the dragged rectangle fills the window, one undo
// step "Zoom"; an empty rectangle zooms nothing. The tool ends after one
// rectangle unless kept.
class CZoomRectTool : public CRubberRectTool {
 public:
  CZoomRectTool();
  void OnLButtonUp(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
};

// Selects the objects of the list inside the page rectangle (touching it
// with g_partialSel), or with refine lists them in the selection dialog;
// the number whose state changed. The status bar's selection text follows.
class CDisplayList;
int SelectObjectsInRect(CDisplayList* list, const RECT& r, bool refine);

// Push the tools on the current document's stack.
void StartBlockSelectTool(bool refine);
void StartZoomRectTool();
// The select tool's hand-over: a drag from empty space becomes a block
// selection starting at the press point.
void StartBlockSelectFromPress(CPlotView* view, UINT flags, POINT pressPoint);

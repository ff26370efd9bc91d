// Placing a new object's rectangle with the mouse: the status bar asks for
// the click, an outline of the object's size follows the pointer centred on
// it (its top-left corner on the drawing grid, its size in the status bar),
// the user presses in a view of the document and the release places it.
// Esc, or a press outside the view, cancels.
#pragma once

#include "document/Tool.h"
#include "tools/RubberRectTool.h"
#include "win/types.h"

class CPlotDoc;
class CPlotView;

// The placement's own tool id: no command starts it.
enum : int { TOOL_PLACEMENT = 0xFFFE };
// The status bar's prompt while a placement waits for its click.
extern const char* const kPlacementPrompt;

class CPlacementTool : public CRubberRectTool {
 public:
  CPlacementTool(int width, int height);
  // The prompt shown, and the outline drawn at the pointer when it is over
  // the view.
  void Begin(CPlotView* view);
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonUp(CPlotView* view, UINT flags, POINT point) override;
  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;
  // Ends the placement: Esc and other tools cancel it.
  bool CanEnd() override;

  bool IsFinished() const { return m_finished; }
  bool IsPlaced() const { return m_placed; }

 private:
  void CentreOn(CPlotView* view, POINT devicePoint);
  // The outline erased and drawn again centred on the device point.
  void MoveOutline(CPlotView* view, POINT devicePoint);
  void Finish(CPlotView* view, bool placed);
  int m_width, m_height;
  POINT m_centre{};  // the pointer in page units
  bool m_finished = false;
  bool m_placed = false;
};

// Runs the placement in the document's current view (its first one when
// another document's view is current) until the user has placed or
// cancelled: true with the page rectangle of width x height. Without a
// view the rectangle is centred on the page origin. A test's queued modal
// action (AfxQueueModalAction) runs with the view once the placement is up.
bool PlaceRectangleInView(CPlotDoc* doc, int width, int height, RECT* out);
